/*
 * Builds the SQL for stocktakes: a count row, its category scope and one line per product, all
 * read and written through the caller's Curseur. creer fills the lines, ajouter_au_compte and
 * fixer_compte record counts, figer settles the uncounted lines and freezes costs, and clore
 * stamps the end. Lines are read back through SELECT_LIGNES, whose expected stock and cost depend
 * on whether the count is still open and whether figer has run.
 */
#include "database/inventaires.h"

namespace db::inventaires {

namespace {

// An uncounted line of the open count shows the product's live quantity; any other line its stored
// theorique. The cost is the line's frozen one, else the product's current one. The WHERE clause
// ends the text, so callers append ORDER BY or AND.
constexpr const char* SELECT_LIGNES =
    "SELECT l.id, l.product_id, p.sku, p.nom, c.nom AS categorie,"
    " CASE WHEN l.compte IS NULL AND s.statut = 'en cours' THEN p.quantite"
    " ELSE l.theorique END AS theorique,"
    " l.compte, l.premier_comptage, l.compte_par,"
    " COALESCE(l.prix_achat, p.prix_achat) AS prix_achat"
    " FROM stock_count_lines l JOIN stock_counts s ON s.id = l.count_id"
    " JOIN products p ON p.id = l.product_id LEFT JOIN categories c ON c.id = p.category_id"
    " WHERE l.count_id = ?";

LigneComptage ligne_depuis(const Ligne& l) {
    return {l.entier("id"),         l.entier("product_id"),          l.texte("sku"),
            l.texte("nom"),         l.texte_opt("categorie"),        l.entier("theorique"),
            l.entier_opt("compte"), l.texte_opt("premier_comptage"), l.texte_opt("compte_par"),
            l.reel("prix_achat")};
}

// non_comptes_a_zero is stored as an integer; any nonzero value reads as true.
Comptage comptage_depuis(const Ligne& l) {
    return {l.entier("id"),          l.texte("statut"),
            l.texte("perimetre"),    l.texte("ouvert_le"),
            l.texte("ouvert_par"),   l.texte_opt("clos_le"),
            l.texte_opt("clos_par"), l.entier("non_comptes_a_zero") != 0};
}

}  // namespace

std::optional<Comptage> comptage(Curseur& cur, std::int64_t id) {
    auto l = cur.un("SELECT * FROM stock_counts WHERE id = ?", id);
    if (!l)
        return std::nullopt;
    return comptage_depuis(*l);
}

// For 'en cours' the partial unique index admits one row; for another status several may match and
// only one is returned.
std::optional<Comptage> au_statut(Curseur& cur, const std::string& statut) {
    auto l = cur.un("SELECT * FROM stock_counts WHERE statut = ?", statut);
    if (!l)
        return std::nullopt;
    return comptage_depuis(*l);
}

std::vector<Comptage> tous(Curseur& cur) {
    std::vector<Comptage> liste;
    for (const Ligne& l : cur.tous("SELECT * FROM stock_counts ORDER BY id DESC"))
        liste.push_back(comptage_depuis(l));
    return liste;
}

std::optional<std::string> nom_categorie(Curseur& cur, std::int64_t category_id) {
    return cur.scalaire<std::string>("SELECT nom FROM categories WHERE id = ?", category_id);
}

// Order matters: the category rows are written before the lines, because the scoped line insert
// filters through them. A repeated category id breaks the table's primary key.
std::int64_t creer(Curseur& cur, const Comptage& c, const std::vector<std::int64_t>& categories) {
    const std::int64_t id = cur.inserer(
        "INSERT INTO stock_counts (statut, perimetre, ouvert_le, ouvert_par)"
        " VALUES (?, ?, ?, ?) RETURNING id",
        c.statut, c.perimetre, c.ouvert_le, c.ouvert_par);
    for (std::int64_t categorie : categories)
        cur.executer("INSERT INTO stock_count_categories (count_id, category_id) VALUES (?, ?)", id,
                     categorie);
    // The count's id is cast: a bare parameter in a SELECT list has no type on the server.
    const std::string lignes =
        "INSERT INTO stock_count_lines (count_id, product_id, theorique)"
        " SELECT CAST(? AS INTEGER), id, quantite FROM products WHERE archive = 0";
    // Without categories every active product gets a line; otherwise the id is bound twice, once
    // for the CAST and once for the subquery. A product with no category never matches IN, so a
    // scoped count leaves it out.
    if (categories.empty())
        cur.executer(lignes, id);
    else
        cur.executer(lignes +
                         " AND category_id IN (SELECT category_id FROM "
                         "stock_count_categories WHERE count_id = ?)",
                     id, id);
    return id;
}

// The UPDATE holds the count's row lock to the end of the scope; false when the status differs or
// the id is unknown.
bool tenir(Curseur& cur, std::int64_t id, const std::string& ouvert, const std::string& date) {
    return cur.executer("UPDATE stock_counts SET derniere_saisie = ? WHERE id = ? AND statut = ?",
                        date, id, ouvert) == 1;
}

// COALESCE puts products with no category first, under an empty name.
std::vector<LigneComptage> lignes(Curseur& cur, std::int64_t id, bool par_id) {
    std::vector<LigneComptage> liste;
    for (const Ligne& l :
         cur.tous(std::string(SELECT_LIGNES) +
                      (par_id ? " ORDER BY l.id" : " ORDER BY COALESCE(c.nom, ''), p.nom, p.id"),
                  id))
        liste.push_back(ligne_depuis(l));
    return liste;
}

std::optional<LigneComptage> ligne_du_produit(Curseur& cur, std::int64_t id,
                                              std::int64_t product_id) {
    auto l = cur.un(std::string(SELECT_LIGNES) + " AND l.product_id = ?", id, product_id);
    if (!l)
        return std::nullopt;
    return ligne_depuis(*l);
}

bool a_une_ligne(Curseur& cur, std::int64_t id, std::int64_t product_id) {
    return cur
        .un("SELECT 1 FROM stock_count_lines WHERE count_id = ? AND product_id = ?", id, product_id)
        .has_value();
}

// No category rows means the whole catalogue, so any product is covered, even one with no
// category. For a count on categories {3, 5}: 5 gives true, 7 false, nullopt false.
bool couvre(Curseur& cur, std::int64_t id, std::optional<std::int64_t> category_id) {
    return !cur.un("SELECT 1 FROM stock_count_categories WHERE count_id = ?", id) ||
           (category_id && cur.un("SELECT 1 FROM stock_count_categories WHERE count_id = ? AND "
                                  "category_id = ?",
                                  id, *category_id));
}

// Nothing is checked: an unknown product inserts no row, and a second line for the same product
// breaks UNIQUE (count_id, product_id).
void ajouter_ligne(Curseur& cur, std::int64_t id, std::int64_t product_id) {
    cur.executer(
        "INSERT INTO stock_count_lines (count_id, product_id, theorique)"
        " SELECT CAST(? AS INTEGER), id, quantite FROM products WHERE id = ?",
        id, product_id);
}

// Only the first count (compte NULL) snapshots theorique and stamps premier_comptage; later ones
// keep both. The cap is in the WHERE: with compte 7, quantite 3 and maximum 9, 10 > 9 matches no
// row and the result is false.
bool ajouter_au_compte(Curseur& cur, std::int64_t id, std::int64_t product_id,
                       std::int64_t quantite, std::int64_t maximum, const std::string& date,
                       const std::string& par) {
    return cur.executer(
               "UPDATE stock_count_lines SET"
               " theorique = CASE WHEN compte IS NULL THEN"
               " (SELECT p.quantite FROM products p WHERE p.id = stock_count_lines.product_id)"
               " ELSE theorique END,"
               " premier_comptage = CASE WHEN compte IS NULL THEN ? ELSE premier_comptage END,"
               " compte = COALESCE(compte, 0) + ?, compte_par = ?"
               " WHERE count_id = ? AND product_id = ? AND COALESCE(compte, 0) + ? <= ?",
               date, quantite, par, id, product_id, quantite, maximum) == 1;
}

// Unlike ajouter_au_compte, every call takes the stock of now again and restamps premier_comptage,
// even on a line counted earlier.
bool fixer_compte(Curseur& cur, std::int64_t id, std::int64_t product_id, std::int64_t quantite,
                  const std::string& date, const std::string& par) {
    return cur.executer(
               "UPDATE stock_count_lines SET"
               " theorique = (SELECT p.quantite FROM products p"
               " WHERE p.id = stock_count_lines.product_id),"
               " premier_comptage = ?, compte = ?, compte_par = ?"
               " WHERE count_id = ? AND product_id = ?",
               date, quantite, par, id, product_id) == 1;
}

// The flag is bound three times because each CASE needs its own placeholder; only uncounted lines
// change, taking the stock of now whether set to 0 or left NULL.
void figer(Curseur& cur, std::int64_t id, bool a_zero, const std::string& date,
           const std::string& par) {
    const int zero = a_zero ? 1 : 0;
    cur.executer(
        "UPDATE stock_count_lines SET"
        " theorique = (SELECT p.quantite FROM products p"
        " WHERE p.id = stock_count_lines.product_id),"
        " compte = CASE WHEN ? = 1 THEN 0 ELSE NULL END,"
        " premier_comptage = CASE WHEN ? = 1 THEN ? ELSE NULL END,"
        " compte_par = CASE WHEN ? = 1 THEN ? ELSE NULL END"
        " WHERE count_id = ? AND compte IS NULL",
        zero, zero, date, zero, par, id);
    // Runs second and on every line, counted or not; from then on SELECT_LIGNES reads the line's
    // own cost instead of the product's.
    cur.executer(
        "UPDATE stock_count_lines SET prix_achat = (SELECT p.prix_achat FROM products p"
        " WHERE p.id = stock_count_lines.product_id) WHERE count_id = ?",
        id);
}

// The status is set without checking the current one; without non_comptes_a_zero the stored flag
// keeps its value (0 by default).
void clore(Curseur& cur, std::int64_t id, const std::string& statut, const std::string& date,
           const std::string& par, std::optional<bool> non_comptes_a_zero) {
    if (non_comptes_a_zero)
        cur.executer(
            "UPDATE stock_counts SET statut = ?, clos_le = ?, clos_par = ?, non_comptes_a_zero = ?"
            " WHERE id = ?",
            statut, date, par, *non_comptes_a_zero ? 1 : 0, id);
    else
        cur.executer("UPDATE stock_counts SET statut = ?, clos_le = ?, clos_par = ? WHERE id = ?",
                     statut, date, par, id);
}

}  // namespace db::inventaires
