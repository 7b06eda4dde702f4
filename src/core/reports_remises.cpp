// What the discounts cost: given per cashier and per day, who authorised them, and the
// sales with a reduced line (discounted, or at a wholesale price) below its cost: those an
// administrator had to authorise.
#include <map>

#include "core/reports.h"
#include "database/db.h"
#include "database/rapports.h"

namespace reports {

// Opens a read session of its own. The detail overload with a cursor does the grouping.
std::vector<EntreeRemise> remises_par_vendeur(const std::optional<std::string>& date_debut,
                                              const std::optional<std::string>& date_fin) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::remises_par_vendeur(cur, date_debut, date_fin); });
}

// Opens a read session of its own around the detail overload.
std::vector<VenteSousCout> ventes_sous_cout(const std::optional<std::string>& date_debut,
                                            const std::optional<std::string>& date_fin) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::ventes_sous_cout(cur, date_debut, date_fin); });
}

std::vector<EntreeRemise> detail::remises_par_vendeur(db::Curseur& cur,
                                                      const std::optional<std::string>& date_debut,
                                                      const std::optional<std::string>& date_fin) {
    // Keyed on (day, cashier), so the map returns the entries sorted by day, then by cashier.
    std::map<std::pair<std::string, std::string>, EntreeRemise> par_cle;
    for (const db::rapports::VenteRemisee& v :
         db::rapports::ventes_remisees(cur, detail::bornes(date_debut, date_fin))) {
        // The day is the first 10 characters of the sale's date string.
        const std::string jour = v.date.substr(0, 10);
        // Sales with no cashier are grouped together under "(inconnu)".
        const std::string vendeur = v.vendeur.value_or("(inconnu)");
        EntreeRemise& e = par_cle[{jour, vendeur}];
        e.jour = jour;
        e.vendeur = vendeur;
        ++e.nb;
        e.montant += v.remise;
        // Only sales carrying an authoriser count toward nb_autorisees.
        if (v.autorisee_par) {
            ++e.nb_autorisees;
            const std::string& par = *v.autorisee_par;
            // Each name is added once, found by a search in the joined text: authorisations by A,
            // B, then A give "A, B".
            if (e.autorisees_par.find(par) == std::string::npos)
                e.autorisees_par += (e.autorisees_par.empty() ? "" : ", ") + par;
        }
    }
    std::vector<EntreeRemise> entrees;
    for (auto& [cle, e] : par_cle)
        entrees.push_back(std::move(e));
    return entrees;
}

std::vector<VenteSousCout> detail::ventes_sous_cout(db::Curseur& cur,
                                                    const std::optional<std::string>& date_debut,
                                                    const std::optional<std::string>& date_fin) {
    // One entry per sale. A missing cashier becomes "(inconnu)", and the authoriser stays
    // optional; the report prints "—" when it is empty.
    std::vector<VenteSousCout> ventes;
    for (db::rapports::VenteRemisee& v :
         db::rapports::ventes_sous_cout(cur, detail::bornes(date_debut, date_fin)))
        ventes.push_back({v.id, std::move(v.date), v.vendeur.value_or("(inconnu)"),
                          std::move(v.autorisee_par), v.net, v.cout});
    return ventes;
}

}  // namespace reports
