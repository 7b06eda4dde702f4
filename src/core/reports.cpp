#include "core/reports.h"

#include <charconv>
#include <cmath>

#include "base/config.h"
#include "base/horloge.h"

namespace reports {

namespace {

// Every sale line taken with its sale and its product: a line whose product is gone
// counts nowhere.
const std::string LIGNES =
    " FROM sale_items si JOIN sales s ON s.id = si.sale_id"
    " JOIN products p ON p.id = si.product_id";

// The same, driven by the sales: a day's sales are found first, then their lines
// through the index on sale_id (the planner would otherwise walk every line).
const std::string LIGNES_DES_VENTES =
    " FROM sales s CROSS JOIN sale_items si ON si.sale_id = s.id"
    " CROSS JOIN products p ON p.id = si.product_id";

// Every line of the store, driven by the products through the lines' covering product
// index: the lines come out grouped by product, so grouping them all needs no sort, and
// no line's row is read. Every line has its sale (a checked reference), so the sales
// table has nothing to add when no period bounds the lines.
const std::string TOUTES_LES_LIGNES =
    " FROM products p CROSS JOIN sale_items si ON si.product_id = p.id";

// Every row of a query over the filter's values.
std::vector<db::Ligne> lignes(db::Curseur& cur, const std::string& sql, const detail::Bornes& f) {
    auto stmt = cur.requete(sql);
    detail::lier(stmt, f);
    std::vector<db::Ligne> res;
    while (stmt.executeStep())
        res.emplace_back(stmt);
    return res;
}

double taux_de(double benefice, double ca) {
    return ca != 0 ? detail::arrondir(benefice / ca * 100, 1) : 0.0;
}

}  // namespace

namespace detail {

double arrondir(double valeur, int decimales) {
    if (!std::isfinite(valeur))
        return valeur;
    std::string texte = config::detail::fixe(valeur, decimales);
    double lu = 0;
    std::from_chars(texte.data(), texte.data() + texte.size(), lu);
    return lu + 0.0;  // -0.0 becomes 0.0
}

std::string Bornes::where() const {
    std::string sql;
    for (const std::string& c : conditions)
        sql += (sql.empty() ? " WHERE " : " AND ") + c;
    return sql;
}

Bornes bornes(const std::optional<std::string>& date_debut,
              const std::optional<std::string>& date_fin) {
    Bornes b;
    // A day key sorts before every timestamp of its day, and "dayT23:59:59" after them.
    if (date_debut && !date_debut->empty()) {
        b.conditions.push_back("s.date >= ?");
        b.valeurs.push_back(*date_debut);
    }
    if (date_fin && !date_fin->empty()) {
        b.conditions.push_back("s.date <= ?");
        b.valeurs.push_back(*date_fin + "T23:59:59");
    }
    return b;
}

Bornes filtre_du_jour(const std::string& cle) {
    Bornes b{{"s.date LIKE ? || '%'"}, {cle}};
    // A key of digits and separators only matches exactly the dates that begin with it,
    // which is also a range of the date index: the range lets a day's sales be found
    // without reading every sale. Letters (matched in either case) and wildcards keep
    // the LIKE alone.
    const bool simple = !cle.empty() && cle.find_first_not_of("0123456789-: ") == std::string::npos;
    if (simple) {
        std::string apres = cle;
        ++apres.back();  // every text beginning with the key sorts before this one
        b.conditions.push_back("s.date >= ?");
        b.valeurs.push_back(cle);
        b.conditions.push_back("s.date < ?");
        b.valeurs.push_back(apres);
    }
    return b;
}

void lier(SQLite::Statement& stmt, const Bornes& b, int premier) {
    for (const std::string& v : b.valeurs)
        stmt.bind(premier++, v);
}

}  // namespace detail

MargePeriode marge_periode(const std::optional<std::string>& date_debut,
                           const std::optional<std::string>& date_fin) {
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin);
    const std::string& source = filtre.conditions.empty() ? TOUTES_LES_LIGNES : LIGNES;
    return db::db_cursor([&](db::Curseur& cur) {
        MargePeriode m;
        const db::Ligne totaux =
            lignes(cur,
                   "SELECT TOTAL(si.sous_total) AS ca, TOTAL(" + std::string(COUT_EXPR) +
                       ") AS cout" + source + filtre.where(),
                   filtre)[0];
        m.ca = detail::arrondir(totaux.reel("ca"), 2);
        m.cout = detail::arrondir(totaux.reel("cout"), 2);
        m.benefice = detail::arrondir(m.ca - m.cout, 2);
        m.taux = taux_de(m.benefice, m.ca);

        // Grouped by product identity; ordered by the unrounded profit.
        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
                    " TOTAL(si.sous_total) AS ca, TOTAL(" +
                        std::string(COUT_EXPR) + ") AS cout" + source + filtre.where() +
                        " GROUP BY p.id ORDER BY ca - cout DESC",
                    filtre)) {
            MargeProduit p{l.texte("sku"), l.texte("nom"), l.entier("qte"),
                           detail::arrondir(l.reel("ca"), 2), detail::arrondir(l.reel("cout"), 2)};
            p.benefice = detail::arrondir(p.ca - p.cout, 2);
            p.taux = taux_de(p.benefice, p.ca);
            m.par_produit.push_back(std::move(p));
        }
        return m;
    });
}

RapportJournee rapport_journee(const std::optional<std::string>& date_str) {
    RapportJournee r;
    r.date = date_str ? *date_str : horloge::aujourdhui();
    const detail::Bornes jour = detail::filtre_du_jour(r.date);
    const std::string where = jour.where();
    return db::db_cursor([&](db::Curseur& cur) {
        auto ventes =
            lignes(cur, "SELECT COUNT(*) AS nb, TOTAL(s.total) AS ca FROM sales s" + where, jour);
        r.nb_ventes = ventes[0].entier("nb");
        const double ca = ventes[0].reel("ca");
        const double cout = lignes(cur,
                                   "SELECT TOTAL(" + std::string(COUT_EXPR) + ") AS cout" +
                                       LIGNES_DES_VENTES + where,
                                   jour)[0]
                                .reel("cout");

        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT COALESCE(s.vendeur, '(inconnu)') AS vendeur, COUNT(*) AS nb,"
                    " TOTAL(s.total) AS ca FROM sales s" +
                        where + " GROUP BY s.vendeur ORDER BY ca DESC",
                    jour))
            r.par_vendeur.push_back({l.texte("vendeur"), l.entier("nb"), l.reel("ca")});

        r.par_paiement = detail::par_mode(cur, jour);

        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
                    " TOTAL(si.sous_total) AS ca, TOTAL(" +
                        std::string(COUT_EXPR) + ") AS cout" + LIGNES_DES_VENTES + where +
                        " GROUP BY p.id ORDER BY qte DESC LIMIT 10",
                    jour)) {
            EntreeArticle a{l.texte("sku"), l.texte("nom"), l.entier("qte"),
                            l.reel("ca"),   l.reel("cout"), 0.0};
            a.benefice = detail::arrondir(a.ca - a.cout, 2);
            r.top_articles.push_back(std::move(a));
        }

        r.ca_total = detail::arrondir(ca, 2);
        r.cout_total = detail::arrondir(cout, 2);
        r.benefice = detail::arrondir(r.ca_total - r.cout_total, 2);
        r.taux_marge = taux_de(r.benefice, r.ca_total);
        return r;
    });
}

}  // namespace reports
