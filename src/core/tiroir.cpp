// The drawer opened at the till with no cash taken: who may, and the record kept of it in
// the drawer session.
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/auth.h"
#include "core/caisse.h"
#include "core/escpos.h"
#include "database/caisses.h"
#include "database/db.h"

namespace caisse {

namespace detail {

std::vector<OuvertureTiroir> ouvertures_tiroir(db::Curseur& cur, std::int64_t session_id) {
    std::vector<OuvertureTiroir> r;
    for (db::caisses::OuvertureTiroir& o : db::caisses::ouvertures(cur, session_id))
        r.push_back(
            {o.id, o.session_id, std::move(o.vendeur), std::move(o.date), std::move(o.caisse)});
    return r;
}

}  // namespace detail

escpos::Envoi ouvrir_tiroir(const auth::Utilisateur& par) {
    const auto i = escpos::imprimante_du_poste(config::APP_HOME / "poste.conf");
    // Said to everyone alike: on this PC nobody can open it from the program.
    if (!i)
        throw ErreurMetier(
            "Le tiroir-caisse ne s'ouvre que par une imprimante de tickets ESC/POS : "
            "choisissez-la dans Réglages › Poste.");
    if (par.nom_utilisateur.empty() || (par.role != "admin" && !i->tiroir.caissiers))
        throw ErreurMetier("Seul un administrateur peut ouvrir le tiroir-caisse sans vente.");

    // Recorded before the pulse: the drawer never opens without a trace.
    const std::int64_t id = db::db_cursor([&](db::Curseur& cur) {
        auto session = db::caisses::session_ouverte(cur, par.nom_utilisateur, config::CAISSE);
        if (!session)
            session = db::caisses::session_ouverte_sur(cur, config::CAISSE);
        db::caisses::OuvertureTiroir o;
        if (session)
            o.session_id = session->id;
        o.vendeur = par.nom_utilisateur;
        o.date = horloge::maintenant_iso();
        o.caisse = config::CAISSE;
        return db::caisses::inserer_ouverture(cur, o);
    });
    const escpos::Envoi e = escpos::envoyer(escpos::impulsion_tiroir(i->tiroir), i->destination);
    if (!e.reussi)
        db::db_cursor([&](db::Curseur& cur) { db::caisses::supprimer_ouverture(cur, id); });
    return e;
}

std::vector<OuvertureTiroir> ouvertures_tiroir(std::int64_t session_id) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::ouvertures_tiroir(cur, session_id); });
}

}  // namespace caisse
