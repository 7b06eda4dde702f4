// What the discounts cost: given per cashier and per day, who authorised them, and the
// sales with a reduced line (discounted, or at a wholesale price) below its cost: those an
// administrator had to authorise.
#include <map>

#include "core/reports.h"
#include "database/db.h"
#include "database/rapports.h"

namespace reports {

namespace {

// The sales a query keeps, over the period, with their discounts, in date order.
template <class Q>
std::vector<db::rapports::VenteRemisee> sur_la_periode(const std::optional<std::string>& date_debut,
                                                       const std::optional<std::string>& date_fin,
                                                       Q&& requete) {
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin);
    return db::db_lecture([&](db::Curseur& cur) { return requete(cur, filtre); });
}

}  // namespace

std::vector<EntreeRemise> remises_par_vendeur(const std::optional<std::string>& date_debut,
                                              const std::optional<std::string>& date_fin) {
    std::map<std::pair<std::string, std::string>, EntreeRemise> par_cle;
    for (const db::rapports::VenteRemisee& v :
         sur_la_periode(date_debut, date_fin, db::rapports::ventes_remisees)) {
        const std::string jour = v.date.substr(0, 10);
        const std::string vendeur = v.vendeur.value_or("(inconnu)");
        EntreeRemise& e = par_cle[{jour, vendeur}];
        e.jour = jour;
        e.vendeur = vendeur;
        ++e.nb;
        e.montant += v.remise;
        if (v.autorisee_par) {
            ++e.nb_autorisees;
            const std::string& par = *v.autorisee_par;
            if (e.autorisees_par.find(par) == std::string::npos)
                e.autorisees_par += (e.autorisees_par.empty() ? "" : ", ") + par;
        }
    }
    std::vector<EntreeRemise> entrees;
    for (auto& [cle, e] : par_cle)
        entrees.push_back(std::move(e));
    return entrees;
}

std::vector<VenteSousCout> ventes_sous_cout(const std::optional<std::string>& date_debut,
                                            const std::optional<std::string>& date_fin) {
    std::vector<VenteSousCout> ventes;
    for (db::rapports::VenteRemisee& v :
         sur_la_periode(date_debut, date_fin, db::rapports::ventes_sous_cout))
        ventes.push_back({v.id, std::move(v.date), v.vendeur.value_or("(inconnu)"),
                          std::move(v.autorisee_par), v.net, v.cout});
    return ventes;
}

}  // namespace reports
