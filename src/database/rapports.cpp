/*
 * Builds the SQL behind the sales history search, the reports and the workbook export. A
 * CriteresVentes becomes a WHERE clause plus its values in placeholder order, shared by the count
 * and the page so both see the same sales. A Bornes carries a period filter's conditions and
 * string values; each report helper pastes where() after a FROM clause and binds the values in the
 * same order. sur moves a sales filter onto the returns' date. requete_de picks each sheet's
 * statement and values, which parcourir streams row by row. Any statement that pastes a where()
 * twice must have its values bound twice, in order.
 */
#include "database/rapports.h"

#include <cctype>

#include "database/magasin.h"

namespace db::rapports {

namespace {

// Starting from "WHERE 1 = 1" lets every criterion append " AND ..." whatever else is set, and
// values are pushed in the exact order of the placeholders; for example, dates and mode set give "
// WHERE 1 = 1 AND s.date >= ? AND s.date < ? AND (s.mode_paiement = ? OR EXISTS ...)" with values
// {debut, fin, mode, mode}.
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
    // The pattern comes from motif_like and is matched with ESCAPE '!', so the text is searched
    // anywhere inside a sold product's search text.
    if (!c.produit.empty()) {
        sql +=
            " AND s.id IN (SELECT si.sale_id FROM sale_items si WHERE si.product_id IN"
            " (SELECT p.id FROM products p WHERE p.recherche LIKE '%' || ? || '%' ESCAPE '!'))";
        v.emplace_back(db::magasin::motif_like(c.produit));
    }
    // A sale matches by its own mode or by any of its payment rows, so a split payment is found
    // under each of its modes; the mode is pushed twice for the two placeholders.
    if (!c.mode.empty()) {
        sql +=
            " AND (s.mode_paiement = ? OR EXISTS (SELECT 1 FROM sale_payments sp"
            " WHERE sp.sale_id = s.id AND sp.mode = ?))";
        v.emplace_back(c.mode);
        v.emplace_back(c.mode);
    }
    // The stored reference is lowered on the SQL side only, so the criterion text must already be
    // in lower case to match.
    if (!c.reference.empty()) {
        sql +=
            " AND EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id"
            " AND LOWER(sp.reference) LIKE '%' || ? || '%' ESCAPE '!')";
        v.emplace_back(db::magasin::motif_like(c.reference));
    }
    if (!c.client.empty()) {
        sql +=
            " AND s.client_id IN (SELECT c.id FROM customers c"
            " WHERE c.recherche LIKE '%' || ? || '%' ESCAPE '!')";
        v.emplace_back(db::magasin::motif_like(c.client));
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
    // SQLite parameters count from 1, so with three values this binds 1 to 3 and returns 4, where
    // the caller's extra parameters go.
    int i = 1;
    for (const Valeur& x : valeurs)
        r.lier(i++, x);
    return i;
}

}  // namespace

// Uses the same condition as page_ventes, so the count agrees with the pages; a missing row yields
// 0.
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
    // LIMIT and OFFSET follow the condition's values: with two values bound, nombre goes to
    // parameter 3 and debut to 4.
    const int i = lier_tout(r, cond.second);
    r.lier(i, static_cast<long long>(nombre));
    r.lier(i + 1, static_cast<long long>(debut));
    std::vector<VenteTrouvee> ventes;
    while (r.suivante()) {
        Ligne l(r);
        // vendeur and caisse may be NULL and come back as empty optionals.
        ventes.push_back({l.entier("id"), l.texte("date"), l.reel("total"),
                          l.texte("mode_paiement"), l.texte_opt("vendeur"), l.texte_opt("caisse")});
    }
    return ventes;
}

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

// Every returned line taken with its return, the sale line it gives back and that
// line's product; driven by the returns, whose date the period bounds.
const std::string LIGNES_RETOURNEES =
    " FROM sale_returns r JOIN return_items ri ON ri.return_id = r.id"
    " JOIN sale_items si ON si.id = ri.sale_item_id"
    " JOIN products p ON p.id = si.product_id";

// Per-product sums under the aliases cumuls reads; the COALESCE turns a NULL sum into 0.
const std::string CUMUL_SELECT =
    "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
    " COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" +
    std::string(COUT_EXPR) + "), 0) AS cout";

// The returns' counterpart, under the same aliases, so cumuls reads both kinds of rows alike.
const std::string RETOURS_PAR_PRODUIT_SELECT =
    std::string(
        "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(ri.quantite) AS qte, COALESCE(SUM(") +
    MONTANT_RETOUR_EXPR + "), 0) AS ca, COALESCE(SUM(" + COUT_RETOUR_EXPR + "), 0) AS cout";

// Every row of a query over the filter's values.
std::vector<Ligne> lignes(Curseur& cur, const std::string& sql, const Bornes& f) {
    auto stmt = cur.requete(sql);
    // Values are bound from parameter 1, so the statement's only placeholders must be the filter's
    // own, in order.
    lier(stmt, f);
    std::vector<Ligne> res;
    while (stmt.suivante())
        res.emplace_back(stmt);
    return res;
}

// Reads the aliases pid, sku, nom, qte, ca and cout; any extra column, such as benefice, is
// ignored.
std::vector<Cumul> cumuls(Curseur& cur, const std::string& sql, const Bornes& f) {
    std::vector<Cumul> r;
    for (const Ligne& l : lignes(cur, sql, f))
        r.push_back({l.entier("pid"), l.texte("sku"), l.texte("nom"), l.entier("qte"), l.reel("ca"),
                     l.reel("cout")});
    return r;
}

// Expects the columns nom, nb and montant.
std::vector<Groupe> groupes(Curseur& cur, const std::string& sql, const Bornes& f) {
    std::vector<Groupe> r;
    for (const Ligne& l : lignes(cur, sql, f))
        r.push_back({l.texte("nom"), l.entier("nb"), l.reel("montant")});
    return r;
}

// Takes the first row without checking, relying on an aggregate without GROUP BY, which always
// yields exactly one row.
Totaux totaux(Curseur& cur, const std::string& sql, const Bornes& f) {
    const Ligne l = lignes(cur, sql, f)[0];
    return {l.reel("ca"), l.reel("cout")};
}

// One sale per row with its discounts, in date order; `condition` keeps the rows wanted.
std::vector<VenteRemisee> remisees(Curseur& cur, const Bornes& filtre,
                                   const std::string& condition) {
    // The filter narrows the lines before grouping; the HAVING condition then keeps or drops each
    // sale as a whole. Cost here is quantity times the frozen unit cost, with no fallback to the
    // purchase price.
    auto stmt = cur.requete(
        "SELECT s.id, s.date, s.vendeur, s.remise_autorisee_par,"
        " COALESCE(SUM(si.remise + si.remise_ticket), 0),"
        " COALESCE(SUM(si.sous_total), 0), COALESCE(SUM(si.quantite * si.cout_unitaire), 0)"
        " FROM sales s JOIN sale_items si ON si.sale_id = s.id" +
        filtre.where() + " GROUP BY s.id, s.date, s.vendeur, s.remise_autorisee_par HAVING " +
        condition + " ORDER BY s.date, s.id");
    lier(stmt, filtre);
    std::vector<VenteRemisee> r;
    // Columns are read by position; a NULL seller or authorizer becomes an empty optional.
    while (stmt.suivante())
        r.push_back({stmt.entier(0), stmt.texte(1),
                     stmt.est_null(2) ? std::nullopt : std::optional(stmt.texte(2)),
                     stmt.est_null(3) ? std::nullopt : std::optional(stmt.texte(3)), stmt.reel(4),
                     stmt.reel(5), stmt.reel(6)});
    return r;
}

}  // namespace

std::string Bornes::where() const {
    std::string sql;
    for (const std::string& c : conditions)
        sql += (sql.empty() ? " WHERE " : " AND ") + c;
    return sql;
}

// Values and their order stay as they are; only condition texts change.
Bornes Bornes::sur(const std::string& colonne) const {
    Bornes b = *this;
    // The till column takes the new column's table prefix: "r.date" gives "r.caisse"; a column
    // without a dot gives "caisse", since npos + 1 wraps to 0.
    const std::string caisse = colonne.substr(0, colonne.find('.') + 1) + "caisse";
    for (std::string& c : b.conditions) {
        // The till condition is recognised only by its exact text, as de_la_caisse writes it.
        if (c == "s.caisse = ?") {
            c = caisse + " = ?";
            continue;
        }
        // Every "s.date" in a condition is replaced, including the one inside UPPER(...); the
        // search resumes past the inserted text so it is not matched again. Other conditions, such
        // as the session's, pass unchanged.
        for (std::size_t i = c.find("s.date"); i != std::string::npos;
             i = c.find("s.date", i + colonne.size()))
            c.replace(i, 6, colonne);
    }
    return b;
}

Bornes Bornes::de_la_caisse(const std::optional<std::string>& caisse) const {
    Bornes b = *this;
    if (caisse) {
        // Appended last, so its value binds after the period's, and in the exact text sur looks
        // for.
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
        // The end key is compared with "<=" against the key followed by "T23:59:59", so the whole
        // end day through that second is kept.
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
    // A key with any other character keeps a prefix LIKE on the upper-cased date.
    if (!simple)
        return Bornes{{"UPPER(s.date) LIKE ? || '%'"}, {haute}};
    // Raising the last character gives the first text after all those starting with the key: "12"
    // becomes "13", and "123..." lies in ["12", "13"). The simple test ensures the key is
    // non-empty, so back() exists.
    std::string apres = haute;
    ++apres.back();  // every text beginning with the key sorts before this one
    return Bornes{{"s.date >= ?", "s.date < ?"}, {haute, apres}};
}

Bornes de_la_session(std::int64_t session_id) {
    // The session id travels as text, since every Bornes value is a string.
    return Bornes{{"s.session_id = ?"}, {std::to_string(session_id)}};
}

void lier(Requete& stmt, const Bornes& b, int premier) {
    // Returns nothing: a caller binding a second copy works out the next index itself, as par_mode
    // does.
    for (const std::string& v : b.valeurs)
        stmt.lier(premier++, v);
}

std::string sql_par_mode(const Bornes& filtre) {
    const std::string where = filtre.where();
    // The sales are found first through the filter, then their payments by sale_id.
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

std::vector<Groupe> par_mode(Curseur& cur, const Bornes& filtre) {
    auto stmt = cur.requete(sql_par_mode(filtre));
    lier(stmt, filtre);
    // The same values again, for the second where(): with two values, the first copy takes 1 and
    // 2, the second 3 and 4.
    lier(stmt, filtre, 1 + static_cast<int>(filtre.valeurs.size()));
    std::vector<Groupe> res;
    while (stmt.suivante()) {
        const Ligne l(stmt);
        res.push_back({l.texte("mode"), l.entier("nb"), l.reel("ca")});
    }
    return res;
}

Totaux totaux_lignes(Curseur& cur, const Bornes& filtre) {
    // With no condition, no column of sales is needed, so the product-driven source is used; any
    // condition, including a till or session one, brings in sales through LIGNES.
    const std::string& source = filtre.conditions.empty() ? TOUTES_LES_LIGNES : LIGNES;
    return totaux(cur,
                  "SELECT COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" +
                      std::string(COUT_EXPR) + "), 0) AS cout" + source + filtre.where(),
                  filtre);
}

std::vector<Cumul> marges_par_produit(Curseur& cur, const Bornes& filtre) {
    // benefice only orders the rows; the profit is recomputed from the unrounded sums.
    const std::string& source = filtre.conditions.empty() ? TOUTES_LES_LIGNES : LIGNES;
    // Grouped by product identity; ordered by the unrounded profit.
    return cumuls(cur,
                  CUMUL_SELECT + ", COALESCE(SUM(si.sous_total), 0) - COALESCE(SUM(" + COUT_EXPR +
                      "), 0) AS benefice" + source + filtre.where() +
                      " GROUP BY p.id ORDER BY benefice DESC",
                  filtre);
}

Totaux totaux_retours(Curseur& cur, const Bornes& filtre_retours) {
    // The filter must already be over the returns' columns, as sur gives it.
    return totaux(cur,
                  "SELECT COALESCE(SUM(" + std::string(MONTANT_RETOUR_EXPR) +
                      "), 0) AS ca, COALESCE(SUM(" + COUT_RETOUR_EXPR + "), 0) AS cout" +
                      LIGNES_RETOURNEES + filtre_retours.where(),
                  filtre_retours);
}

std::vector<Cumul> retours_par_produit(Curseur& cur, const Bornes& filtre_retours) {
    // No ORDER BY: the products come out in the order SQLite groups them.
    return cumuls(
        cur,
        RETOURS_PAR_PRODUIT_SELECT + LIGNES_RETOURNEES + filtre_retours.where() + " GROUP BY p.id",
        filtre_retours);
}

Groupe ventes(Curseur& cur, const Bornes& filtre) {
    // Counts and sums the sales themselves, not their lines; the group carries no name.
    const Ligne l = lignes(
        cur, "SELECT COUNT(*) AS nb, COALESCE(SUM(s.total), 0) AS ca FROM sales s" + filtre.where(),
        filtre)[0];
    return {"", l.entier("nb"), l.reel("ca")};
}

double cout_des_ventes(Curseur& cur, const Bornes& filtre) {
    return lignes(cur,
                  "SELECT COALESCE(SUM(" + std::string(COUT_EXPR) + "), 0) AS cout" +
                      LIGNES_DES_VENTES + filtre.where(),
                  filtre)[0]
        .reel("cout");
}

std::vector<Groupe> ventes_par_vendeur(Curseur& cur, const Bornes& filtre) {
    // All sales without a seller fall into one NULL group, shown as "(inconnu)".
    return groupes(cur,
                   "SELECT COALESCE(s.vendeur, '(inconnu)') AS nom, COUNT(*) AS nb,"
                   " COALESCE(SUM(s.total), 0) AS montant FROM sales s" +
                       filtre.where() + " GROUP BY s.vendeur ORDER BY montant DESC",
                   filtre);
}

std::vector<Cumul> articles_vendus(Curseur& cur, const Bornes& filtre,
                                   std::optional<std::int64_t> limite) {
    // The limit is written into the text as a number, not bound, so the filter's values keep
    // parameters 1 onward.
    return cumuls(cur,
                  CUMUL_SELECT + LIGNES_DES_VENTES + filtre.where() +
                      " GROUP BY p.id ORDER BY qte DESC" +
                      (limite ? " LIMIT " + std::to_string(*limite) : ""),
                  filtre);
}

std::vector<Groupe> retours_par_mode(Curseur& cur, const Bornes& filtre_retours) {
    // Counts returns, not returned lines, and sums each return's total.
    return groupes(cur,
                   "SELECT r.mode_remboursement AS nom, COUNT(*) AS nb,"
                   " COALESCE(SUM(r.total), 0) AS montant FROM sale_returns r" +
                       filtre_retours.where() +
                       " GROUP BY r.mode_remboursement ORDER BY montant DESC",
                   filtre_retours);
}

std::vector<Groupe> rembourse_par_vendeur(Curseur& cur, const Bornes& filtre_retours) {
    // Groups by the seller of the sale given back, not by who recorded the return; no order is
    // set.
    return groupes(cur,
                   "SELECT COALESCE(s.vendeur, '(inconnu)') AS nom, COUNT(*) AS nb,"
                   " COALESCE(SUM(r.total), 0) AS montant"
                   " FROM sale_returns r JOIN sales s ON s.id = r.sale_id" +
                       filtre_retours.where() + " GROUP BY s.vendeur",
                   filtre_retours);
}

std::vector<VenteRemisee> ventes_remisees(Curseur& cur, const Bornes& filtre) {
    // Keeps a sale whose lines' line and ticket discounts sum above 0.
    return remisees(cur, filtre, "SUM(si.remise + si.remise_ticket) > 0");
}

std::vector<VenteRemisee> ventes_sous_cout(Curseur& cur, const Bornes& filtre) {
    // A line counts when its net is below quantity times its frozen unit cost and it was reduced
    // by a line or ticket discount or by a wholesale sale; one such line keeps the whole sale.
    return remisees(cur, filtre,
                    "SUM(CASE WHEN si.sous_total < si.quantite * si.cout_unitaire AND (si.remise +"
                    " si.remise_ticket > 0 OR s.gros <> 0) THEN 1 ELSE 0 END) > 0");
}

namespace {

// Sales first, in the order of the date index, then their lines through the sale index:
// the rows come out sorted, with no sort of the whole period held aside.
std::string lignes_des_ventes(const Bornes& filtre) {
    return LIGNES_DES_VENTES + filtre.where();
}

std::string retours_exportes(const Bornes& filtre_retours) {
    // The same joins as LIGNES_RETOURNEES, with the returns' filter after them.
    return " FROM sale_returns r JOIN return_items ri ON ri.return_id = r.id"
           " JOIN sale_items si ON si.id = ri.sale_item_id"
           " JOIN products p ON p.id = si.product_id" +
           filtre_retours.where();
}

// The statement of a sheet and the values it binds.
std::pair<std::string, Bornes> requete_de(Feuille feuille, const Bornes& filtre) {
    // Built once for every sheet; only the returns and days sheets use it.
    const Bornes filtre_retours = filtre.sur("r.date");
    switch (feuille) {
        case Feuille::ventes:
            return {
                "SELECT s.id, s.date, s.vendeur, s.mode_paiement, COALESCE(s.total, 0), s.caisse"
                " FROM sales s" +
                    filtre.where() + " ORDER BY s.date, s.id",
                filtre};
        case Feuille::lignes:
            return {
                "SELECT si.sale_id, s.date, p.sku, p.nom, si.quantite, si.prix_unitaire,"
                " si.sous_total, s.vendeur" +
                    lignes_des_ventes(filtre) + " ORDER BY s.date, s.id, si.id",
                filtre};
        case Feuille::jours: {
            // A day's revenue is net of the refunds paid that day; a day of returns only has
            // its row, with no sale.
            Bornes deux = filtre;
            // The values follow the statement's two where() clauses: the sales filter's first,
            // then the returns'.
            deux.valeurs.insert(deux.valeurs.end(), filtre_retours.valeurs.begin(),
                                filtre_retours.valeurs.end());
            // Refund rows carry 0 sales and a negative amount, so the outer sum nets them: a day
            // with 100 sold and 30 refunded gives one row of 70.
            return {
                "SELECT jour, SUM(nb), COALESCE(SUM(ca), 0) FROM ("
                "SELECT substr(s.date, 1, 10) AS jour, COUNT(*) AS nb,"
                " COALESCE(SUM(COALESCE(s.total, 0)), 0) AS ca FROM sales s" +
                    filtre.where() +
                    " GROUP BY jour UNION ALL"
                    " SELECT substr(r.date, 1, 10), 0, -COALESCE(SUM(r.total), 0)"
                    " FROM sale_returns r" +
                    filtre_retours.where() + " GROUP BY 1) j GROUP BY jour ORDER BY jour",
                deux};
        }
        case Feuille::retours:
            return {
                "SELECT r.id, r.date, r.sale_id, p.sku, p.nom, ri.quantite, ri.prix_unitaire,"
                " ri.quantite * ri.prix_unitaire,"
                " CASE WHEN ri.remis_en_stock <> 0 THEN 'oui' ELSE 'non' END,"
                " r.mode_remboursement, r.vendeur, r.motif" +
                    retours_exportes(filtre_retours) + " ORDER BY r.date, r.id, ri.id",
                filtre_retours};
        case Feuille::paiements_par_mode: {
            // Bound twice, for the two where() clauses of sql_par_mode, as in par_mode.
            Bornes deux_fois = filtre;
            deux_fois.valeurs.insert(deux_fois.valeurs.end(), filtre.valeurs.begin(),
                                     filtre.valeurs.end());
            return {sql_par_mode(filtre), deux_fois};
        }
        case Feuille::paiements:
            return {
                "SELECT s.id, s.date, sp.mode, sp.montant, sp.reference FROM sales s"
                " JOIN sale_payments sp ON sp.sale_id = s.id" +
                    filtre.where() + " ORDER BY s.date, s.id, sp.id",
                filtre};
        case Feuille::inventaires:
            // Every product of each validated count; an uncounted one has no count nor variance.
            return {
                "SELECT s.id, s.date, s.clos_par, p.sku, p.nom, l.theorique, l.compte,"
                " l.compte - l.theorique, (l.compte - l.theorique) * l.prix_achat FROM"
                " (SELECT id, clos_le AS date, clos_par FROM stock_counts WHERE statut = 'validé')"
                " s JOIN stock_count_lines l ON l.count_id = s.id"
                " JOIN products p ON p.id = l.product_id" +
                    filtre.where() + " ORDER BY s.date, s.id, l.id",
                filtre};
        case Feuille::produits:
            // No placeholders, so an empty Bornes binds nothing.
            return {
                "SELECT sku, nom, marque, prix_achat, prix_vente, prix_gros, quantite"
                " FROM products WHERE archive = 0 ORDER BY sku, id",
                {}};
    }
    return {};
}

}  // namespace

void parcourir(Curseur& cur, Feuille feuille, const Bornes& filtre,
               const std::function<void(const Rangee&)>& ecrire) {
    // The statement and its values always come from the same sheet choice, so their placeholder
    // counts agree.
    const auto [sql, valeurs] = requete_de(feuille, filtre);
    auto stmt = cur.requete(sql);
    lier(stmt, valeurs);
    // One row is reused and overwritten for each result, so ecrire must copy anything it keeps
    // after returning.
    Rangee r;
    while (stmt.suivante()) {
        r.resize(static_cast<std::size_t>(stmt.nb_colonnes()));
        for (int i = 0; i < stmt.nb_colonnes(); ++i)
            r[static_cast<std::size_t>(i)] = stmt.valeur(i);
        ecrire(r);
    }
}

// Only the sales, lines and returns sheets are counted; every other sheet returns 0 without a
// query.
std::int64_t compter(Curseur& cur, Feuille feuille, const Bornes& filtre) {
    std::string sql;
    Bornes valeurs = filtre;
    if (feuille == Feuille::ventes) {
        sql = "SELECT COUNT(*) FROM sales s" + filtre.where();
    } else if (feuille == Feuille::lignes) {
        sql = "SELECT COUNT(*)" + lignes_des_ventes(filtre);
    } else if (feuille == Feuille::retours) {
        // Returns are counted line by line over the returns' date, with only the return_items join
        // and no sale line or product join.
        valeurs = filtre.sur("r.date");
        sql = "SELECT COUNT(*) FROM sale_returns r JOIN return_items ri ON ri.return_id = r.id" +
              valeurs.where();
    } else {
        return 0;
    }
    auto stmt = cur.requete(sql);
    lier(stmt, valeurs);
    return stmt.suivante() ? stmt.entier(0) : 0;
}

}  // namespace db::rapports
