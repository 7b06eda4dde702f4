// Payments broken down by mode, from the payments table.
#include "core/reports.h"

namespace reports {

namespace detail {

std::string sql_par_mode(const Bornes& filtre) {
    const std::string where = filtre.where();
    // The sales are found first through the filter, then their payments by sale_id; a
    // sale without payment rows (an older release's) stands for one payment of its mode.
    return "SELECT mode, COUNT(DISTINCT sale_id) AS nb, COALESCE(SUM(montant), 0) AS ca FROM ("
           " SELECT sp.sale_id AS sale_id, sp.mode AS mode, sp.montant AS montant"
           " FROM sales s JOIN sale_payments sp ON sp.sale_id = s.id" +
           where +
           " UNION ALL"
           " SELECT s.id, COALESCE(s.mode_paiement, '?'), s.total FROM sales s" +
           where + (where.empty() ? " WHERE" : " AND") +
           " NOT EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id)) p"
           " GROUP BY mode ORDER BY ca DESC, mode";
}

std::vector<EntreePaiement> par_mode(db::Curseur& cur, const Bornes& filtre) {
    auto stmt = cur.requete(sql_par_mode(filtre));
    lier(stmt, filtre);
    lier(stmt, filtre, 1 + static_cast<int>(filtre.valeurs.size()));
    std::vector<EntreePaiement> res;
    while (stmt.suivante()) {
        const db::Ligne l(stmt);
        res.push_back({l.texte("mode"), l.entier("nb"), l.reel("ca")});
    }
    return res;
}

}  // namespace detail

std::vector<EntreePaiement> repartition_paiements(const std::optional<std::string>& date_debut,
                                                  const std::optional<std::string>& date_fin,
                                                  const std::optional<std::string>& caisse) {
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin).de_la_caisse(caisse);
    return db::db_cursor([&](db::Curseur& cur) { return detail::par_mode(cur, filtre); });
}

}  // namespace reports
