// The reports screen's figures, all in one read: a refresh opens one scope of the store
// instead of one per table.
#include "core/reports_ecran.h"

#include <algorithm>

#include "base/horloge.h"
#include "database/caisses.h"
#include "database/db.h"
#include "database/receptions.h"

namespace reports {

EcranRapports lire_ecran_rapports(const std::optional<std::string>& caisse, std::int64_t limite) {
    // Today's key is read once, so every figure of the refresh covers the same day even when the
    // read spans midnight.
    const std::string jour = horloge::aujourdhui();
    const auto bornes_jour = ::caisse::bornes_jours(jour, jour);
    // Every read below shares this one scope of the store, so the figures come from a single read
    // rather than one per table.
    return db::db_lecture([&](db::Curseur& cur) {
        EcranRapports e;
        e.ventes_du_jour = sales::ventes_du_jour(cur);
        e.alertes = models::produits_en_alerte(cur);
        e.marge_du_jour = detail::marge_periode(cur, jour, jour, std::nullopt);
        e.caisses = db::caisses::caisses_connues(cur);
        // A till no longer among the known ones leaves marge_de_la_caisse empty rather than
        // showing zero margins.
        if (caisse && std::find(e.caisses.begin(), e.caisses.end(), *caisse) != e.caisses.end())
            e.marge_de_la_caisse = detail::marge_periode(cur, jour, jour, caisse);
        // `limite` caps both the movements and the sales lists, 100 each by default.
        e.mouvements = inventory::historique_mouvements(cur, std::nullopt, limite);
        e.ventes = sales::historique_ventes(cur, limite);
        e.paiements = detail::paiements_periode(cur, jour, jour, std::nullopt);
        e.especes = ::caisse::especes_entre(cur, bornes_jour.first, bornes_jour.second);
        e.remises = detail::remises_par_vendeur(cur, jour, jour);
        e.ventes_sous_cout = detail::ventes_sous_cout(cur, jour, jour);
        e.sessions = ::caisse::sessions(cur, jour, jour, true);
        // The stock's value is rounded to the cent before it is shown.
        e.valeur_stock = models::arrondi_centime(db::receptions::valeur_stock(cur));
        return e;
    });
}

}  // namespace reports
