/*
 * Runs each cashier's drawer session on a till, from the opening float through cash movements to
 * the closing count. The `bilan` helper gathers a session's figures from the store: sales by mode,
 * returns, movements, drawer openings, and the cash the drawer should hold. It also builds the
 * lines to count, which are live for an open session and read back as stored once it is closed.
 * Writes run in one `db::db_cursor` scope that first locks the open session, while the day and
 * period cash reports run in `db::db_lecture`. Closing stores the count lines taken from `bilan`,
 * marks the session closed, then rebuilds `bilan` so it reads the frozen figures.
 */
#include "core/caisse.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/bornes.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/poste.h"
#include "base/texte.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "database/caisses.h"
#include "database/creances.h"
#include "database/db.h"
#include "database/rapports.h"
#include "database/reglages.h"

namespace caisse {

namespace {

using paiements::arrondi;

// Moves the store row into the aggregate by position, so this order must follow SessionCaisse's
// member order: id, caisse, vendeur, ouverture, fond_initial, cloture, cloture_par, compte_par.
SessionCaisse session_depuis(db::caisses::Session l) {
    return {
        l.id,           std::move(l.caisse),  std::move(l.vendeur),     std::move(l.ouverture),
        l.fond_initial, std::move(l.cloture), std::move(l.cloture_par), std::move(l.compte_par)};
}

// Plain read without the lock, for an open or a closed session; no row gives nullopt rather than
// an error.
std::optional<SessionCaisse> lire_session(db::Curseur& cur, std::int64_t id) {
    auto l = db::caisses::session(cur, id);
    if (!l)
        return std::nullopt;
    return session_depuis(std::move(*l));
}

// Every write on a session starts here: it throws ErreurMetier when the session is missing or
// already closed, so nothing is added to a closed drawer.
SessionCaisse session_ouverte_exigee(db::Curseur& cur, std::int64_t id) {
    // Locked to the end of the scope: a closing and a movement of one drawer never cross.
    auto l = db::caisses::session(cur, id, true);
    if (!l)
        throw ErreurMetier("Session de caisse introuvable.");
    SessionCaisse s = session_depuis(std::move(*l));
    if (!s.ouverte())
        throw ErreurMetier("Cette caisse est déjà clôturée.");
    return s;
}

// Refunds paid out of the session's drawer: the returns its cashier recorded while it was
// open (a return names no session; the cashier and the till's hours tell whose drawer paid).
RetoursSession retours_de_la_session(db::Curseur& cur, const SessionCaisse& s) {
    RetoursSession r;
    for (const db::caisses::ParMode& p :
         db::caisses::retours_par_mode(cur, s.vendeur, s.ouverture, s.cloture.value_or(""))) {
        r.par_mode.push_back({p.mode, p.nb, p.montant});
        r.nb += p.nb;
        r.montant += p.montant;
    }
    return r;
}

// First entry with that exact mode name, else 0, so a mode absent from a list adds nothing to the
// sums that use it.
double montant_de(const std::vector<VentesParMode>& v, const std::string& mode) {
    for (const VentesParMode& e : v)
        if (e.mode == mode)
            return e.montant;
    return 0;
}

// Overwrites recues rather than adding to it, so callers add customers' repayments only after this
// call.
void especes_des_ventes(EspecesEnCaisse& e, const db::caisses::EspecesVentes& v) {
    e.recues = arrondi(v.recues);
    e.monnaie = arrondi(v.monnaie);
}

// Any type other than "entree" counts as taken out; mouvement_caisse lets only "entree" and
// "sortie" be stored.
void ajouter_mouvement(EspecesEnCaisse& e, const std::string& type, double montant) {
    (type == "entree" ? e.entrees : e.sorties) += montant;
}

std::vector<MouvementCaisse> mouvements_de(db::Curseur& cur, std::int64_t session_id) {
    std::vector<MouvementCaisse> r;
    for (db::caisses::Mouvement& m : db::caisses::mouvements(cur, session_id))
        r.push_back({m.id, m.session_id, std::move(m.date), std::move(m.type), m.montant,
                     std::move(m.motif), std::move(m.vendeur)});
    return r;
}

// The session's own drawer: its float, the cash its sales and its customers' repayments
// brought, its movements, the cash refunds of its returns.
EspecesEnCaisse especes_de(db::Curseur& cur, const SessionCaisse& s, const RetoursSession& retours,
                           const std::vector<MouvementCaisse>& mouvements) {
    EspecesEnCaisse e;
    e.fond = s.fond_initial;
    // The order matters: the sales set recues first, and the next line adds the cash repayments on
    // top.
    especes_des_ventes(e, db::caisses::especes_de_session(cur, paiements::ESPECES, s.id));
    // A customer's repayment in cash is cash received into this drawer.
    e.recues = arrondi(e.recues + clients::especes_reglements_session(cur, s.id));
    // Movements are summed unrounded here; attendues() rounds the final total.
    for (const MouvementCaisse& m : mouvements)
        ajouter_mouvement(e, m.type, m.montant);
    // Only the cash line of the returns leaves this drawer; refunds in other modes reduce those
    // modes' expected amounts in bilan.
    e.remboursements = arrondi(montant_de(retours.par_mode, paiements::ESPECES));
    return e;
}

// Builds every figure of a session from the store; callers pass a session already read, locked or
// not.
BilanSession bilan(db::Curseur& cur, const SessionCaisse& s) {
    BilanSession b;
    b.session = s;
    std::tie(b.nb_ventes, b.total_ventes) = db::caisses::ventes_de_session(cur, s.id);

    for (const reports::EntreePaiement& e :
         reports::par_mode(cur, db::rapports::de_la_session(s.id)))
        b.ventes_par_mode.push_back({e.mode, e.nb, e.ca});
    b.retours = retours_de_la_session(cur, s);

    b.mouvements = mouvements_de(cur, s.id);
    b.ouvertures_tiroir = detail::ouvertures_tiroir(cur, s.id);
    b.especes = especes_de(cur, s, b.retours, b.mouvements);
    // Same values as especes.recues and especes.monnaie, kept in step with the cash detail.
    b.especes_recues = b.especes.recues;
    b.monnaie_rendue = b.especes.monnaie;

    // A closed session shows what was stored at the close: expected amounts are frozen, and only
    // the differences are recomputed. Returning here keeps live figures from replacing them.
    if (!s.ouverte()) {
        for (const db::caisses::Comptage& x : db::caisses::comptages(cur, s.id))
            b.comptage.push_back({x.mode, x.attendu, x.compte, {}});
        // ecarts yields one entry per line in the same order, so index i pairs each difference
        // with its line.
        const Ecarts e = ecarts(b.comptage);
        for (std::size_t i = 0; i < b.comptage.size(); ++i)
            b.comptage[i].ecart = e.lignes[i];
        b.ecart_total = e.total;
        return b;
    }

    // Cash always comes first, and its expected amount is the drawer's live total.
    b.comptage.push_back({paiements::ESPECES, b.especes.attendues(), {}, {}});

    // Repayments taken in other modes are expected with the sales; sales put on a customer's
    // account are dues, not money, and have no line to count.
    std::vector<VentesParMode> reglements;
    // "0000" and "9999" span every timestamp, as in bornes_jours, so only the session filters the
    // repayments.
    for (const creances::ParMode& p : creances::reglements_par_mode(cur, "0000", "9999", s.id))
        reglements.push_back({p.mode, p.nb, p.montant});
    // Sales plus repayments less refunds in that mode: card sales of 10 000, a card repayment of 2
    // 000 and a card refund of 1 500 expect 10 500.
    auto attendu = [&](const std::string& mode) {
        return arrondi(montant_de(b.ventes_par_mode, mode) + montant_de(reglements, mode) -
                       montant_de(b.retours.par_mode, mode));
    };
    // Keeps each mode on one line; a mode listed under the cash name is skipped because cash is
    // already there.
    auto deja = [&](const std::string& mode) {
        return std::any_of(b.comptage.begin(), b.comptage.end(),
                           [&](const LigneComptage& c) { return c.mode == mode; });
    };
    const std::vector<paiements::ModePaiement> modes = paiements::lire_modes(cur);
    for (const paiements::ModePaiement& m : modes) {
        const bool utilise = montant_de(b.ventes_par_mode, m.nom) != 0 ||
                             montant_de(reglements, m.nom) != 0 ||
                             montant_de(b.retours.par_mode, m.nom) != 0;
        // Credit modes never get a line. An inactive mode gets one only when this session's sales,
        // repayments or refunds used it.
        if (!m.credit && !deja(m.nom) && (m.actif || utilise))
            b.comptage.push_back({m.nom, attendu(m.nom), {}, {}});
    }
    // Modes renamed since the sale keep their line under the name they were paid by.
    for (const VentesParMode& v : b.ventes_par_mode)
        if (!deja(v.mode) && !clients::mode_credit(modes, v.mode))
            b.comptage.push_back({v.mode, attendu(v.mode), {}, {}});
    return b;
}

// Checks the shared bounds first, then refuses non-finite and negative amounts; a negative amount
// that rounds to zero passes.
void montant_compte_valide(double montant) {
    bornes::verifier_montant(montant, "un montant compté");
    if (!std::isfinite(montant) || arrondi(montant) < 0)
        throw ErreurMetier("Un montant compté ne peut pas être négatif.");
}

}  // namespace

// With the terms from the header's example: 20 000 + 14 000 − 4 500 + 1 000 − 3 000 − 2 500 = 25
// 000.
double EspecesEnCaisse::attendues() const {
    return arrondi(fond + recues - monnaie + entrees - sorties - remboursements);
}

std::vector<std::pair<std::string, double>> EspecesEnCaisse::lignes() const {
    // 0 - x: what is taken off reads negative, and nothing taken off reads 0, never -0.
    return {{"Fond de caisse", fond},
            {"Espèces reçues des clients", recues},
            {"Monnaie rendue", 0.0 - monnaie},
            {"Entrées de caisse", entrees},
            {"Sorties de caisse", 0.0 - sorties},
            {"Remboursements en espèces", 0.0 - remboursements},
            {ESPECES_ATTENDUES, attendues()}};
}

// Prints each term unsigned, with its sign written in the text, unlike lignes(); the total is not
// included.
std::string EspecesEnCaisse::calcul() const {
    auto n = [](double v) { return config::format_nombre(v); };
    return "fond de caisse " + n(fond) + " + espèces reçues des clients " + n(recues) +
           " - monnaie rendue " + n(monnaie) + " + entrées de caisse " + n(entrees) +
           " - sorties de caisse " + n(sorties) + " - remboursements en espèces " +
           n(remboursements);
}

namespace detail {

// Each key is a prefix of the timestamps it bounds, so string order gives date order.
std::pair<std::string, std::string> bornes_jours(const std::optional<std::string>& debut,
                                                 const std::optional<std::string>& fin) {
    // Every timestamp sorts between these two, whatever the collation: digits only.
    std::pair<std::string, std::string> b{"0000", "9999"};
    if (debut && !debut->empty())
        b.first = *debut;
    if (fin && !fin->empty()) {
        b.second = *fin;
        // Raises the last character by one: a key ending in 5 ends in 6, and one ending in 9 ends
        // in ':', which sorts after every digit and still before the next day's key.
        ++b.second.back();  // every timestamp of the last day sorts before this key
    }
    return b;
}

// Same terms as one session's drawer, taken over a time span: the floats of the sessions opened in
// it and the sales, repayments, movements and cash refunds dated in it.
EspecesEnCaisse especes_entre(db::Curseur& cur, const std::string& debut, const std::string& fin) {
    EspecesEnCaisse e;
    e.fond = arrondi(db::caisses::fonds_entre(cur, debut, fin));
    especes_des_ventes(e, db::caisses::especes_entre(cur, paiements::ESPECES, debut, fin));
    e.recues = arrondi(e.recues + clients::especes_reglements(cur, debut, fin));
    for (const auto& [type, montant] : db::caisses::mouvements_par_type(cur, debut, fin))
        ajouter_mouvement(e, type, montant);
    // Entries and exits are sums of many movements, so they are rounded here, once each.
    e.entrees = arrondi(e.entrees);
    e.sorties = arrondi(e.sorties);
    e.remboursements =
        arrondi(db::caisses::remboursements_entre(cur, paiements::ESPECES, debut, fin));
    return e;
}

}  // namespace detail

EspecesEnCaisse especes_en_caisse(const std::optional<std::string>& date_debut,
                                  const std::optional<std::string>& date_fin) {
    // Named, not bound: a lambda may not capture a structured binding everywhere.
    const auto bornes = detail::bornes_jours(date_debut, date_fin);
    // All terms are read in one scope, so they come from the same state of the store.
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::especes_entre(cur, bornes.first, bornes.second); });
}

std::vector<std::pair<std::string, EspecesEnCaisse>> especes_par_jour(
    const std::optional<std::string>& date_debut, const std::optional<std::string>& date_fin) {
    const auto bornes = detail::bornes_jours(date_debut, date_fin);
    const std::string& debut = bornes.first;
    const std::string& fin = bornes.second;
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<std::pair<std::string, EspecesEnCaisse>> jours;
        for (const std::string& jour :
             db::caisses::jours_d_especes(cur, paiements::ESPECES, debut, fin)) {
            // Each day is reckoned on its own bounds, a whole day from its key up to the key just
            // after it.
            const auto [de, a] = detail::bornes_jours(jour, jour);
            jours.emplace_back(jour, detail::especes_entre(cur, de, a));
        }
        return jours;
    });
}

// Finds the open session whatever day it was opened; avant_vente and ouvrir_session tell today's
// from an older one.
std::optional<SessionCaisse> session_ouverte(const std::string& vendeur,
                                             const std::string& caisse) {
    return db::db_cursor([&](db::Curseur& cur) -> std::optional<SessionCaisse> {
        auto l = db::caisses::session_ouverte(cur, vendeur, caisse);
        if (!l)
            return std::nullopt;
        return session_depuis(std::move(*l));
    });
}

std::optional<SessionCaisse> session_par_id(std::int64_t id) {
    return db::db_cursor([&](db::Curseur& cur) { return lire_session(cur, id); });
}

// No open session leaves a_ouvrir. One whose opening timestamp starts with today's key is ouverte,
// and one left from an earlier day is oubliee.
AvantVente avant_vente(const std::string& vendeur, const std::string& caisse) {
    AvantVente a{EtatCaisse::a_ouvrir, session_ouverte(vendeur, caisse)};
    if (a.session)
        a.etat = a.session->ouverture.starts_with(horloge::aujourdhui()) ? EtatCaisse::ouverte
                                                                         : EtatCaisse::oubliee;
    return a;
}

std::int64_t ouvrir_session(const std::string& vendeur, double fond_initial,
                            const std::string& caisse) {
    // Checks that need no store run before the scope opens, so a bad input never starts a write.
    if (texte::est_blanc(vendeur))
        throw ErreurMetier("Une caisse s'ouvre au nom d'un caissier.");
    bornes::verifier_montant(fond_initial, "le fond de caisse");
    // The non-finite check guards the comparison: a NaN float would fail `< 0` and slip through.
    if (!std::isfinite(fond_initial) || arrondi(fond_initial) < 0)
        throw ErreurMetier("Le fond de caisse ne peut pas être négatif.");
    return db::db_cursor([&](db::Curseur& cur) {
        if (auto ouverte = db::caisses::session_ouverte(cur, vendeur, caisse)) {
            const std::string& depuis = ouverte->ouverture;
            // An open session from today only repeats the request; one from an earlier day is
            // named by its date so it gets counted first.
            if (depuis.starts_with(horloge::aujourdhui()))
                throw ErreurMetier("La caisse est déjà ouverte.");
            throw ErreurMetier("La caisse ouverte le " + ticket::date_fr(depuis) +
                               " n'est pas clôturée : clôturez-la avant d'en ouvrir une autre.");
        }
        try {
            // The float is stored rounded, as every amount it will be compared with.
            return db::caisses::ouvrir(cur, caisse, vendeur, horloge::maintenant_iso(),
                                       arrondi(fond_initial));
        } catch (const db::ErreurBase& e) {
            // Another till opened it since the check: the store's one-open-drawer index.
            if (e.genre() == db::ErreurBase::Genre::contrainte)
                throw ErreurMetier("La caisse est déjà ouverte.");
            // Other store failures go up unchanged.
            throw;
        }
    });
}

// Validates type, amount and reason, then locks the session and records the movement in one scope.
std::int64_t mouvement_caisse(std::int64_t session_id, const std::string& type, double montant,
                              const std::string& motif, const std::optional<std::string>& vendeur) {
    if (type != "entree" && type != "sortie")
        throw ErreurMetier("Un mouvement de caisse est une entrée ou une sortie.");
    bornes::verifier_montant(montant, "le montant du mouvement");
    if (!std::isfinite(montant) || arrondi(montant) <= 0)
        throw ErreurMetier("Le montant doit être supérieur à zéro.");
    if (texte::est_blanc(motif))
        throw ErreurMetier("Indiquez le motif de l'entrée ou de la sortie de caisse.");
    return db::db_cursor([&](db::Curseur& cur) {
        const SessionCaisse s = session_ouverte_exigee(cur, session_id);
        if (type == "sortie") {
            // Checked in the scope that writes: no sale or other movement comes between.
            const double contient = bilan(cur, s).especes.attendues();
            // Compares with the rounded amount that is stored: with 25 000 expected, a withdrawal
            // of 25 000 passes and 25 000.01 is refused.
            if (arrondi(montant) > contient)
                throw ErreurMetier("La caisse ne contient que " + config::format_prix(contient) +
                                   " en espèces.");
        }
        db::caisses::Mouvement m;
        m.session_id = session_id;
        m.date = horloge::maintenant_iso();
        m.type = type;
        m.montant = arrondi(montant);
        // The reason is stored trimmed; the cashier name is stored as given, possibly none.
        m.motif = texte::trim(motif);
        m.vendeur = vendeur;
        // Passes this PC's till along with the movement.
        return db::caisses::inserer_mouvement(cur, m, config::CAISSE);
    });
}

// Works for open and closed sessions alike and takes no lock, so it serves both the live screen
// and a reprint.
BilanSession bilan_session(std::int64_t session_id) {
    return db::db_cursor([&](db::Curseur& cur) {
        auto s = lire_session(cur, session_id);
        if (!s)
            throw ErreurMetier("Session de caisse introuvable.");
        return bilan(cur, *s);
    });
}

BilanSession cloturer_session(std::int64_t session_id, double especes_comptees,
                              const std::map<std::string, double>& autres_comptes,
                              const std::optional<std::string>& par,
                              const std::optional<std::string>& compte_par) {
    // Every counted amount is checked before the scope opens, so one bad amount stores nothing.
    montant_compte_valide(especes_comptees);
    for (const auto& [mode, montant] : autres_comptes)
        montant_compte_valide(montant);
    return db::db_cursor([&](db::Curseur& cur) {
        SessionCaisse s = session_ouverte_exigee(cur, session_id);
        // The expected lines used below come from this locked scope, so no sale or movement can
        // change them before they are stored.
        const BilanSession attendu = bilan(cur, s);
        // A plain name, not a structured binding: the lambda below captures it.
        for (const auto& compte : autres_comptes) {
            const std::string& mode = compte.first;
            // Cash comes only through especes_comptees; a cash key here, or a mode with no line to
            // count, is refused.
            if (mode == paiements::ESPECES ||
                std::none_of(attendu.comptage.begin(), attendu.comptage.end(),
                             [&](const LigneComptage& c) { return c.mode == mode; }))
                throw ErreurMetier("Mode de paiement inconnu : « " + mode + " ».");
        }

        std::vector<db::caisses::Comptage> comptes;
        // One stored row per expected line, its expected amount frozen; a line the caller did not
        // count is stored with no count.
        for (const LigneComptage& c : attendu.comptage) {
            std::optional<double> compte;
            if (c.mode == paiements::ESPECES)
                compte = arrondi(especes_comptees);
            else if (auto it = autres_comptes.find(c.mode); it != autres_comptes.end())
                compte = arrondi(it->second);
            comptes.push_back({c.mode, c.attendu, compte});
        }
        db::caisses::inserer_comptages(cur, session_id, comptes);
        // A blank or absent counter falls back to the person closing, possibly none.
        const auto compteur = compte_par && !texte::est_blanc(*compte_par)
                                  ? std::optional<std::string>(texte::trim(*compte_par))
                                  : par;
        db::caisses::cloturer(cur, session_id, horloge::maintenant_iso(), par, compteur);
        // The session was just closed in this scope, so the read finds it, and bilan takes the
        // closed branch over the stored counts.
        return bilan(cur, *lire_session(cur, session_id));
    });
}

std::vector<ResumeSession> lister_sessions(const std::optional<std::string>& date_debut,
                                           const std::optional<std::string>& date_fin,
                                           bool ouvertes) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::sessions(cur, date_debut, date_fin, ouvertes); });
}

std::vector<ResumeSession> detail::sessions(db::Curseur& cur,
                                            const std::optional<std::string>& date_debut,
                                            const std::optional<std::string>& date_fin,
                                            bool ouvertes) {
    std::vector<ResumeSession> res;
    const std::string debut = date_debut.value_or("");
    // Appends the last second so the whole end day is included; an absent or empty end stays
    // empty.
    const std::string fin = date_fin && !date_fin->empty() ? *date_fin + "T23:59:59" : "";
    for (db::caisses::SessionComptee& l : db::caisses::sessions(cur, debut, fin, ouvertes)) {
        ResumeSession r{session_depuis(std::move(l.session)), {}, {}, {}, {}};
        // Only open sessions are reckoned live, each through the same drawer terms as bilan.
        if (r.session.ouverte()) {
            // What the drawer should hold now: only the open drawers (a few, one per cashier
            // and till) are reckoned one by one.
            r.attendu = especes_de(cur, r.session, retours_de_la_session(cur, r.session),
                                   mouvements_de(cur, r.session.id))
                            .attendues();
        } else {
            double attendu = 0, compte_total = 0;
            std::vector<LigneComptage> lignes;
            for (const db::caisses::Comptage& c : l.comptes) {
                lignes.push_back({c.mode, c.attendu, c.compte, {}});
                attendu = arrondi(attendu + c.attendu);
                compte_total = arrondi(compte_total + *c.compte);
            }
            const Ecarts e = ecarts(lignes);
            for (std::size_t i = 0; i < lignes.size(); ++i) {
                // The cash difference is taken from its own line; the other modes count only
                // toward the total.
                if (lignes[i].mode == paiements::ESPECES)
                    r.ecart_especes = e.lignes[i];
            }
            // A closed session with no stored count leaves expected, counted and total differences
            // empty.
            if (!l.comptes.empty()) {
                r.ecart_total = e.total;
                r.attendu = attendu;
                r.compte = compte_total;
            }
        }
        res.push_back(std::move(r));
    }
    return res;
}

namespace {
// Store setting key for blind counting.
constexpr const char* CLE_COMPTAGE_AVEUGLE = "caisse_comptage_aveugle";
}

bool comptage_aveugle() {
    return db::db_lecture([](db::Curseur& cur) {
        // An absent setting reads as "1", and any value but "0" means on, so blind counting is the
        // default.
        return db::reglages::lire(cur, CLE_COMPTAGE_AVEUGLE).value_or("1") != "0";
    });
}

void choisir_comptage_aveugle(bool aveugle) {
    db::db_cursor([&](db::Curseur& cur) {
        db::reglages::ecrire(cur, CLE_COMPTAGE_AVEUGLE, aveugle ? "1" : "0");
    });
}

// Example: expected 25 000 and counted 24 500 give −500. An uncounted line still takes an empty
// slot so indexes match the lines, and the total stays none until one line is counted.
Ecarts ecarts(const std::vector<LigneComptage>& lignes) {
    Ecarts e;
    for (const LigneComptage& l : lignes) {
        if (!l.compte) {
            e.lignes.emplace_back();
            continue;
        }
        // The count is rounded first, as the close stores it, so the screen and the stored close
        // show the same difference.
        const double ecart = arrondi(arrondi(*l.compte) - l.attendu);
        e.lignes.emplace_back(ecart);
        e.total = arrondi(e.total.value_or(0) + ecart);
    }
    return e;
}

std::string texte_ecart(double ecart) {
    // The zero test uses the rounded value, so a tiny leftover shows as a plain "0" with no sign.
    if (arrondi(ecart) == 0)
        return config::format_nombre(0.0);
    // Only a positive difference gets "+"; a negative one keeps the sign that format_nombre
    // writes.
    return (ecart > 0 ? "+" : "") + config::format_nombre(ecart);
}

std::string texte_ecart_prix(double ecart) {
    return texte_ecart(ecart) + " " + config::DEVISE;
}

void nommer_caisse(const std::string& nom) {
    // The name is checked and written to the file before it takes effect, so a failed write leaves
    // config::CAISSE unchanged.
    const std::string propre = poste::nom_caisse_valide(nom);
    poste::fixer(config::APP_HOME / "poste.conf", "caisse", propre);
    config::CAISSE = propre;
}

std::vector<std::string> caisses_connues() {
    return db::db_lecture([](db::Curseur& cur) { return db::caisses::caisses_connues(cur); });
}

}  // namespace caisse
