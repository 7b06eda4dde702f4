/*
 * Store-wide checks: whether anything was sold or stocked, a one-statement probe, and LIKE
 * escaping.
 */
#include "database/magasin.h"

namespace db::magasin {

bool sans_produit_ni_vente(Curseur& cur) {
    return !cur.scalaire<int>("SELECT 1 FROM products UNION ALL SELECT 1 FROM sales LIMIT 1");
}

void sonder() {
    db_lecture([](Curseur& cur) { return cur.scalaire<int>("SELECT 1"); });
}

std::string motif_like(std::string_view texte) {
    std::string motif;
    for (char c : texte) {
        // e.g. "a_b!" becomes "a!_b!!".
        if (c == '%' || c == '_' || c == '!')
            motif += '!';
        motif += c;
    }
    return motif;
}

}  // namespace db::magasin
