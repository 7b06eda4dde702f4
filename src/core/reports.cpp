#include "core/reports.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/creances.h"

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
    " FROM sales s JOIN sale_items si ON si.sale_id = s.id"
    " JOIN products p ON p.id = si.product_id";

// Every line of the store, driven by the products through the lines' covering product
// index: the lines come out grouped by product, so grouping them all needs no sort, and
// no line's row is read. Every line has its sale (a checked reference), so the sales
// table has nothing to add when no period bounds the lines.
const std::string TOUTES_LES_LIGNES = " FROM products p JOIN sale_items si ON si.product_id = p.id";

// Every row of a query over the filter's values.
std::vector<db::Ligne> lignes(db::Curseur& cur, const std::string& sql, const detail::Bornes& f) {
    auto stmt = cur.requete(sql);
    detail::lier(stmt, f);
    std::vector<db::Ligne> res;
    while (stmt.suivante())
        res.emplace_back(stmt);
    return res;
}

// Every returned line taken with its return, the sale line it gives back and that
// line's product; driven by the returns, whose date the period bounds.
const std::string LIGNES_RETOURNEES =
    " FROM sale_returns r JOIN return_items ri ON ri.return_id = r.id"
    " JOIN sale_items si ON si.id = ri.sale_item_id"
    " JOIN products p ON p.id = si.product_id";

const std::string RETOURS_PAR_PRODUIT_SELECT =
    std::string(
        "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(ri.quantite) AS qte, COALESCE(SUM(") +
    MONTANT_RETOUR_EXPR + "), 0) AS ca, COALESCE(SUM(" + COUT_RETOUR_EXPR + "), 0) AS cout";

// A product's sums over some lines, before rounding.
struct Cumul {
    std::int64_t pid = 0;
    std::string sku, nom;
    std::int64_t qte = 0;
    double ca = 0, cout = 0;
};

Cumul cumul_de(const db::Ligne& l) {
    return {l.entier("pid"), l.texte("sku"), l.texte("nom"),
            l.entier("qte"), l.reel("ca"),   l.reel("cout")};
}

// Takes the returned sums off each product's; a product returned but not sold in the
// period joins the list. Tells whether anything was taken off.
bool deduire(std::vector<Cumul>& produits, const std::vector<db::Ligne>& retours) {
    for (const db::Ligne& l : retours) {
        const Cumul rendu = cumul_de(l);
        auto p = std::find_if(produits.begin(), produits.end(),
                              [&](const Cumul& c) { return c.pid == rendu.pid; });
        if (p == produits.end())
            p = produits.insert(produits.end(), {rendu.pid, rendu.sku, rendu.nom, 0, 0.0, 0.0});
        p->qte -= rendu.qte;
        p->ca -= rendu.ca;
        p->cout -= rendu.cout;
    }
    return !retours.empty();
}

// Takes a refund off the entry of that name, or adds the entry, with no sale, when the
// day has none.
template <class E>
void deduire(std::vector<E>& entrees, std::string E::*nom, const std::string& valeur,
             double montant) {
    auto e =
        std::find_if(entrees.begin(), entrees.end(), [&](const E& x) { return x.*nom == valeur; });
    if (e == entrees.end()) {
        E nouvelle{};
        nouvelle.*nom = valeur;
        e = entrees.insert(entrees.end(), nouvelle);
    }
    e->ca -= montant;
}

template <class E>
void par_montant(std::vector<E>& entrees) {
    std::stable_sort(entrees.begin(), entrees.end(),
                     [](const E& a, const E& b) { return a.ca > b.ca; });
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

Bornes Bornes::sur(const std::string& colonne) const {
    Bornes b = *this;
    const std::string caisse = colonne.substr(0, colonne.find('.') + 1) + "caisse";
    for (std::string& c : b.conditions) {
        if (c == "s.caisse = ?") {
            c = caisse + " = ?";
            continue;
        }
        for (std::size_t i = c.find("s.date"); i != std::string::npos;
             i = c.find("s.date", i + colonne.size()))
            c.replace(i, 6, colonne);
    }
    return b;
}

Bornes Bornes::de_la_caisse(const std::optional<std::string>& caisse) const {
    Bornes b = *this;
    if (caisse) {
        b.conditions.push_back("s.caisse = ?");
        b.valeurs.push_back(*caisse);
    }
    return b;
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
    // Stored dates hold an upper-case "T": the key is matched in either case.
    std::string haute = cle;
    for (char& c : haute)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A key without wildcards matches exactly the dates that begin with it, which is a
    // range of the date index: a day's sales are found without reading every sale.
    // Wildcards keep a LIKE.
    const bool simple =
        !haute.empty() && haute.find_first_not_of("0123456789-: T") == std::string::npos;
    if (!simple)
        return Bornes{{"UPPER(s.date) LIKE ? || '%'"}, {haute}};
    std::string apres = haute;
    ++apres.back();  // every text beginning with the key sorts before this one
    return Bornes{{"s.date >= ?", "s.date < ?"}, {haute, apres}};
}

void lier(db::Requete& stmt, const Bornes& b, int premier) {
    for (const std::string& v : b.valeurs)
        stmt.lier(premier++, v);
}

}  // namespace detail

MargePeriode marge_periode(const std::optional<std::string>& date_debut,
                           const std::optional<std::string>& date_fin,
                           const std::optional<std::string>& caisse) {
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin).de_la_caisse(caisse);
    const std::string& source = filtre.conditions.empty() ? TOUTES_LES_LIGNES : LIGNES;
    const detail::Bornes filtre_retours = filtre.sur("r.date");
    return db::db_lecture([&](db::Curseur& cur) {
        MargePeriode m;
        const db::Ligne totaux =
            lignes(cur,
                   "SELECT COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" +
                       std::string(COUT_EXPR) + "), 0) AS cout" + source + filtre.where(),
                   filtre)[0];
        const db::Ligne rendus =
            lignes(cur,
                   "SELECT COALESCE(SUM(" + std::string(MONTANT_RETOUR_EXPR) +
                       "), 0) AS ca, COALESCE(SUM(" + COUT_RETOUR_EXPR + "), 0) AS cout" +
                       LIGNES_RETOURNEES + filtre_retours.where(),
                   filtre_retours)[0];
        m.ca = detail::arrondir(totaux.reel("ca") - rendus.reel("ca"), 2);
        m.cout = detail::arrondir(totaux.reel("cout") - rendus.reel("cout"), 2);
        m.benefice = detail::arrondir(m.ca - m.cout, 2);
        m.taux = taux_de(m.benefice, m.ca);

        // Grouped by product identity; ordered by the unrounded profit.
        std::vector<Cumul> produits;
        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
                    " COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" +
                        std::string(COUT_EXPR) +
                        "), 0) AS cout, COALESCE(SUM(si.sous_total), 0) - COALESCE(SUM(" +
                        COUT_EXPR + "), 0) AS benefice" + source + filtre.where() +
                        " GROUP BY p.id ORDER BY benefice DESC",
                    filtre))
            produits.push_back(cumul_de(l));
        if (deduire(produits, lignes(cur,
                                     RETOURS_PAR_PRODUIT_SELECT + LIGNES_RETOURNEES +
                                         filtre_retours.where() + " GROUP BY p.id",
                                     filtre_retours)))
            std::stable_sort(produits.begin(), produits.end(), [](const Cumul& a, const Cumul& b) {
                return a.ca - a.cout > b.ca - b.cout;
            });
        for (const Cumul& c : produits) {
            MargeProduit p{c.sku, c.nom, c.qte, detail::arrondir(c.ca, 2),
                           detail::arrondir(c.cout, 2)};
            p.benefice = detail::arrondir(p.ca - p.cout, 2);
            p.taux = taux_de(p.benefice, p.ca);
            m.par_produit.push_back(std::move(p));
        }
        return m;
    });
}

RapportJournee rapport_journee(const std::optional<std::string>& date_str,
                               const std::optional<std::string>& caisse) {
    RapportJournee r;
    r.date = date_str ? *date_str : horloge::aujourdhui();
    const detail::Bornes jour = detail::filtre_du_jour(r.date).de_la_caisse(caisse);
    const detail::Bornes jour_retours = jour.sur("r.date");
    const std::string where = jour.where();
    const std::string where_retours = jour_retours.where();
    return db::db_lecture([&](db::Curseur& cur) {
        auto ventes = lignes(
            cur, "SELECT COUNT(*) AS nb, COALESCE(SUM(s.total), 0) AS ca FROM sales s" + where,
            jour);
        r.nb_ventes = ventes[0].entier("nb");
        double ca = ventes[0].reel("ca");
        double cout = lignes(cur,
                             "SELECT COALESCE(SUM(" + std::string(COUT_EXPR) + "), 0) AS cout" +
                                 LIGNES_DES_VENTES + where,
                             jour)[0]
                          .reel("cout");

        // The day's returns, by refund mode; their refunds and restocked costs come off.
        double rembourse = 0;
        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT r.mode_remboursement AS mode, COUNT(*) AS nb, COALESCE(SUM(r.total), "
                    "0) AS ca"
                    " FROM sale_returns r" +
                        where_retours + " GROUP BY r.mode_remboursement ORDER BY ca DESC",
                    jour_retours)) {
            r.retours_par_mode.push_back({l.texte("mode"), l.entier("nb"), l.reel("ca")});
            r.nb_retours += l.entier("nb");
            rembourse += l.reel("ca");
        }
        const bool retours = r.nb_retours > 0;
        if (retours) {
            ca -= rembourse;
            cout -= lignes(cur,
                           "SELECT COALESCE(SUM(" + std::string(COUT_RETOUR_EXPR) +
                               "), 0) AS cout" + LIGNES_RETOURNEES + where_retours,
                           jour_retours)[0]
                        .reel("cout");
        }

        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT COALESCE(s.vendeur, '(inconnu)') AS vendeur, COUNT(*) AS nb,"
                    " COALESCE(SUM(s.total), 0) AS ca FROM sales s" +
                        where + " GROUP BY s.vendeur ORDER BY ca DESC",
                    jour))
            r.par_vendeur.push_back({l.texte("vendeur"), l.entier("nb"), l.reel("ca")});

        r.par_paiement = detail::par_mode(cur, jour);

        std::vector<Cumul> articles;
        for (const db::Ligne& l :
             lignes(cur,
                    "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
                    " COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" +
                        std::string(COUT_EXPR) + "), 0) AS cout" + LIGNES_DES_VENTES + where +
                        " GROUP BY p.id ORDER BY qte DESC" + (retours ? "" : " LIMIT 10"),
                    jour))
            articles.push_back(cumul_de(l));

        if (retours) {
            // A refund counts against the seller of the sale it gives back, and against
            // the mode it was paid out in.
            for (const db::Ligne& l :
                 lignes(cur,
                        "SELECT COALESCE(s.vendeur, '(inconnu)') AS vendeur, "
                        "COALESCE(SUM(r.total), 0) AS ca"
                        " FROM sale_returns r JOIN sales s ON s.id = r.sale_id" +
                            where_retours + " GROUP BY s.vendeur",
                        jour_retours))
                deduire(r.par_vendeur, &EntreeVendeur::vendeur, l.texte("vendeur"), l.reel("ca"));
            for (const EntreePaiement& e : r.retours_par_mode)
                deduire(r.par_paiement, &EntreePaiement::mode, e.mode, e.ca);
            par_montant(r.par_vendeur);
            par_montant(r.par_paiement);

            deduire(articles, lignes(cur,
                                     RETOURS_PAR_PRODUIT_SELECT + LIGNES_RETOURNEES +
                                         where_retours + " GROUP BY p.id",
                                     jour_retours));
            std::stable_sort(articles.begin(), articles.end(),
                             [](const Cumul& a, const Cumul& b) { return a.qte > b.qte; });
            if (articles.size() > 10)
                articles.resize(10);
        }
        for (const Cumul& c : articles)
            r.top_articles.push_back(
                {c.sku, c.nom, c.qte, c.ca, c.cout, detail::arrondir(c.ca - c.cout, 2)});

        r.ca_total = detail::arrondir(ca, 2);
        r.cout_total = detail::arrondir(cout, 2);
        r.benefice = detail::arrondir(r.ca_total - r.cout_total, 2);
        r.taux_marge = taux_de(r.benefice, r.ca_total);
        r.montant_retours = detail::arrondir(rembourse, 2);
        const auto [debut, fin] = caisse::detail::bornes_jours(r.date, r.date);
        r.especes = caisse::detail::especes_entre(cur, debut, fin);
        // Sales put on account are turnover but no money; repayments are money in.
        r.ventes_a_credit = detail::arrondir(creances::ventes_a_credit(cur, debut, fin), 2);
        // Those sales are said apart: the breakdown by mode is of money only.
        detail::retirer_credit(r.par_paiement, detail::modes_credit(cur));
        r.encaisse_ventes = detail::arrondir(r.ca_total - r.ventes_a_credit, 2);
        for (const creances::ParMode& p : creances::reglements_par_mode(cur, debut, fin))
            r.reglements_clients.push_back({p.mode, p.nb, p.montant});
        return r;
    });
}

std::string cle_de_date(const std::string& saisie) {
    const std::string t = texte::trim(saisie);
    if (t.empty())
        return t;
    if (auto d = horloge::lire_date(t, true))
        return d->cle();
    throw ErreurMetier("Date invalide : « " + t + " ». Format attendu : JJ/MM/AAAA.");
}

}  // namespace reports
