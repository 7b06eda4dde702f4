#include "database/rapports.h"

namespace db::rapports {

namespace {

// A LIKE pattern's user text: "%" and "_" mean themselves.
std::string echapper(const std::string& t) {
    std::string motif;
    for (char c : t) {
        if (c == '%' || c == '_' || c == '!')
            motif += '!';
        motif += c;
    }
    return motif;
}

std::pair<std::string, std::vector<Valeur>> condition(const CriteresVentes& c) {
    std::string sql = " WHERE 1 = 1";
    std::vector<Valeur> v;
    if (c.dates) {
        sql += " AND s.date >= ? AND s.date < ?";
        v.emplace_back(c.dates->first);
        v.emplace_back(c.dates->second);
    }
    if (c.numero) {
        sql += " AND s.id = ?";
        v.emplace_back(*c.numero);
    }
    if (c.total) {
        sql += " AND s.total >= ? AND s.total < ?";
        v.emplace_back(c.total->first);
        v.emplace_back(c.total->second);
    }
    if (!c.produit.empty()) {
        sql +=
            " AND s.id IN (SELECT si.sale_id FROM sale_items si WHERE si.product_id IN"
            " (SELECT p.id FROM products p WHERE p.recherche LIKE '%' || ? || '%' ESCAPE '!'))";
        v.emplace_back(echapper(c.produit));
    }
    if (!c.mode.empty()) {
        sql +=
            " AND (s.mode_paiement = ? OR EXISTS (SELECT 1 FROM sale_payments sp"
            " WHERE sp.sale_id = s.id AND sp.mode = ?))";
        v.emplace_back(c.mode);
        v.emplace_back(c.mode);
    }
    if (!c.reference.empty()) {
        sql +=
            " AND EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id"
            " AND LOWER(sp.reference) LIKE '%' || ? || '%' ESCAPE '!')";
        v.emplace_back(echapper(c.reference));
    }
    if (!c.client.empty()) {
        sql +=
            " AND s.client_id IN (SELECT c.id FROM customers c"
            " WHERE c.recherche LIKE '%' || ? || '%' ESCAPE '!')";
        v.emplace_back(echapper(c.client));
    }
    if (!c.vendeur.empty()) {
        sql += " AND s.vendeur = ?";
        v.emplace_back(c.vendeur);
    }
    if (!c.caisse.empty()) {
        sql += " AND s.caisse = ?";
        v.emplace_back(c.caisse);
    }
    return {sql, v};
}

// Binds the condition's values, then returns the next parameter's index.
int lier_tout(Requete& r, const std::vector<Valeur>& valeurs) {
    int i = 1;
    for (const Valeur& x : valeurs)
        r.lier(i++, x);
    return i;
}

}  // namespace

std::int64_t compter_ventes(Curseur& cur, const CriteresVentes& c) {
    const auto cond = condition(c);
    auto r = cur.requete("SELECT COUNT(*) FROM sales s" + cond.first);
    lier_tout(r, cond.second);
    return r.suivante() ? r.entier(0) : 0;
}

std::vector<VenteTrouvee> page_ventes(Curseur& cur, const CriteresVentes& c, std::int64_t debut,
                                      std::int64_t nombre) {
    const auto cond = condition(c);
    auto r = cur.requete(
        "SELECT s.id, s.date, s.total, s.mode_paiement, s.vendeur, s.caisse FROM sales s" +
        cond.first + " ORDER BY s.date DESC, s.id DESC LIMIT ? OFFSET ?");
    const int i = lier_tout(r, cond.second);
    r.lier(i, static_cast<long long>(nombre));
    r.lier(i + 1, static_cast<long long>(debut));
    std::vector<VenteTrouvee> ventes;
    while (r.suivante()) {
        Ligne l(r);
        ventes.push_back({l.entier("id"), l.texte("date"), l.reel("total"),
                          l.texte("mode_paiement"), l.texte_opt("vendeur"), l.texte_opt("caisse")});
    }
    return ventes;
}

}  // namespace db::rapports
