// Payments broken down by mode, from the payments table.
#include <algorithm>

#include "core/paiements.h"
#include "core/reports.h"
#include "database/creances.h"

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

std::vector<std::string> modes_credit(db::Curseur& cur) {
    std::vector<std::string> r = creances::modes_des_ventes_a_credit(cur);
    for (const paiements::ModePaiement& m : paiements::detail::lire_modes(cur))
        if (m.credit && std::find(r.begin(), r.end(), m.nom) == r.end())
            r.push_back(m.nom);
    return r;
}

EntreePaiement retirer_credit(std::vector<EntreePaiement>& entrees,
                              const std::vector<std::string>& credit) {
    EntreePaiement somme{"Ventes à crédit", 0, 0.0};
    std::erase_if(entrees, [&](const EntreePaiement& e) {
        if (std::find(credit.begin(), credit.end(), e.mode) == credit.end())
            return false;
        somme.nb += e.nb;
        somme.ca += e.ca;
        return true;
    });
    return somme;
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
    return paiements_periode(date_debut, date_fin, caisse).recus;
}

PaiementsPeriode paiements_periode(const std::optional<std::string>& date_debut,
                                   const std::optional<std::string>& date_fin,
                                   const std::optional<std::string>& caisse) {
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin).de_la_caisse(caisse);
    return db::db_lecture([&](db::Curseur& cur) {
        PaiementsPeriode p;
        p.recus = detail::par_mode(cur, filtre);
        // A sale paid partly on account counts once among the sales on credit.
        p.a_credit = detail::retirer_credit(p.recus, detail::modes_credit(cur));
        // The customers' repayments are the shop's, whichever till took them.
        const auto [debut, fin] = ::caisse::detail::bornes_jours(date_debut, date_fin);
        for (const creances::ParMode& r : creances::reglements_par_mode(cur, debut, fin))
            p.reglements_clients.push_back({r.mode, r.nb, r.montant});
        return p;
    });
}

}  // namespace reports
