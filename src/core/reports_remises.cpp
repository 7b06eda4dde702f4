// What the discounts cost: given per cashier and per day, who authorised them, and the
// sales with a reduced line (discounted, or at a wholesale price) below its cost: those an
// administrator had to authorise.
#include <map>

#include "core/reports.h"
#include "database/db.h"

namespace reports {

namespace {

// One sale per row with its discounts, in date order; `condition` keeps the rows wanted.
template <class F>
void ventes_remisees(const std::optional<std::string>& date_debut,
                     const std::optional<std::string>& date_fin, const std::string& condition,
                     F&& ecrire) {
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin);
    db::db_lecture([&](db::Curseur& cur) {
        auto stmt = cur.requete(
            "SELECT s.id, s.date, s.vendeur, s.remise_autorisee_par,"
            " COALESCE(SUM(si.remise + si.remise_ticket), 0),"
            " COALESCE(SUM(si.sous_total), 0), COALESCE(SUM(si.quantite * si.cout_unitaire), 0)"
            " FROM sales s JOIN sale_items si ON si.sale_id = s.id" +
            filtre.where() + " GROUP BY s.id, s.date, s.vendeur, s.remise_autorisee_par HAVING " +
            condition + " ORDER BY s.date, s.id");
        detail::lier(stmt, filtre);
        while (stmt.suivante())
            ecrire(stmt);
        return 0;
    });
}

}  // namespace

std::vector<EntreeRemise> remises_par_vendeur(const std::optional<std::string>& date_debut,
                                              const std::optional<std::string>& date_fin) {
    std::map<std::pair<std::string, std::string>, EntreeRemise> par_cle;
    ventes_remisees(date_debut, date_fin, "SUM(si.remise + si.remise_ticket) > 0",
                    [&](db::Requete& st) {
                        const std::string jour = st.texte(1).substr(0, 10);
                        const std::string vendeur = st.est_null(2) ? "(inconnu)" : st.texte(2);
                        EntreeRemise& e = par_cle[{jour, vendeur}];
                        e.jour = jour;
                        e.vendeur = vendeur;
                        ++e.nb;
                        e.montant += st.reel(4);
                        if (!st.est_null(3)) {
                            ++e.nb_autorisees;
                            const std::string par = st.texte(3);
                            if (e.autorisees_par.find(par) == std::string::npos)
                                e.autorisees_par += (e.autorisees_par.empty() ? "" : ", ") + par;
                        }
                    });
    std::vector<EntreeRemise> entrees;
    for (auto& [cle, e] : par_cle)
        entrees.push_back(std::move(e));
    return entrees;
}

std::vector<VenteSousCout> ventes_sous_cout(const std::optional<std::string>& date_debut,
                                            const std::optional<std::string>& date_fin) {
    std::vector<VenteSousCout> ventes;
    ventes_remisees(
        date_debut, date_fin,
        "SUM(CASE WHEN si.sous_total < si.quantite * si.cout_unitaire AND (si.remise +"
        " si.remise_ticket > 0 OR s.gros <> 0) THEN 1 ELSE 0 END) > 0",
        [&](db::Requete& st) {
            ventes.push_back({st.entier(0), st.texte(1), st.est_null(2) ? "(inconnu)" : st.texte(2),
                              st.est_null(3) ? std::nullopt : std::optional(st.texte(3)),
                              st.reel(5), st.reel(6)});
        });
    return ventes;
}

}  // namespace reports
