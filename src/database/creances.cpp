/*
 * Runs the SQL behind customer accounts and their ledger on a cursor the caller supplies, so every
 * function here works inside the caller's scope and opens no transaction of its own. Two
 * column-name mappers turn rows into LigneClient and LigneEcriture records. The customer row
 * carries a solde beside the ledger: imputer moves it, and inserer_ecriture adds a ledger row, but
 * nothing here ties the two calls together, so keeping them in step is up to the caller's scope.
 * Optional filters use the "(? = 0 OR …)" and "(? = '' OR …)" pattern, so one statement text
 * serves every combination of options.
 */
#include "database/creances.h"

#include "database/magasin.h"

namespace creances {

namespace {

// Columns are read by name. A NULL telephone or note stays nullopt, and actif becomes true for any
// nonzero stored value.
LigneClient client_depuis(const db::Ligne& l) {
    return {l.entier("id"),    l.texte("nom"),      l.texte_opt("telephone"),
            l.reel("plafond"), l.texte_opt("note"), l.entier("actif") != 0,
            l.reel("solde"),   l.texte("cree_le")};
}

// The link and text columns that may be NULL stay optional, so a row not tied to a sale, return or
// session keeps them empty instead of reading 0 or "".
LigneEcriture ecriture_depuis(const db::Ligne& l) {
    return {l.entier("id"),
            l.entier("client_id"),
            l.texte("date"),
            l.texte("type"),
            l.reel("montant"),
            l.entier_opt("sale_id"),
            l.entier_opt("return_id"),
            l.texte_opt("mode"),
            l.texte_opt("reference"),
            l.entier_opt("session_id"),
            l.texte_opt("auteur"),
            l.texte_opt("motif"),
            l.texte_opt("autorise_par")};
}

// A balance below half of the smallest unit is nothing owed.
constexpr double TOLERANCE = 0.005;

}  // namespace

// The locking suffix comes from the dialect, so the statement text stays the same on both engines.
// Without verrou, nothing is appended.
std::optional<LigneClient> client(db::Curseur& cur, std::int64_t id, bool verrou) {
    auto l = cur.un("SELECT * FROM customers WHERE id = ?" +
                        (verrou ? cur.dialecte().pour_modifier() : std::string()),
                    id);
    if (!l)
        return std::nullopt;
    return client_depuis(*l);
}

std::vector<LigneClient> clients(db::Curseur& cur, const std::string& cherche, bool debiteurs,
                                 bool actifs) {
    // The search text is escaped once and bound twice: first for the emptiness test, then for the
    // LIKE. ESCAPE '!' keeps an escaped % or _ literal.
    const std::string motif = db::magasin::motif_like(cherche);
    std::vector<LigneClient> r;
    // Debtors are rows with solde above TOLERANCE, so a balance of 0.004 left by rounding does not
    // list a customer as owing.
    for (const db::Ligne& l :
         cur.tous("SELECT * FROM customers WHERE (? = '' OR recherche LIKE '%' || ? || '%'"
                  " ESCAPE '!') AND (? = 0 OR solde > ?) AND (? = 0 OR actif = 1)"
                  " ORDER BY nom, id",
                  motif, motif, debiteurs ? 1 : 0, TOLERANCE, actifs ? 1 : 0))
        r.push_back(client_depuis(l));
    return r;
}

std::optional<LigneClient> client_au_telephone(db::Curseur& cur, const std::string& cle,
                                               std::int64_t sauf) {
    // sauf excludes the customer being edited, so keeping one's own phone key is not reported as a
    // clash. With the default 0, only a row with id 0 is excluded.
    auto l = cur.un("SELECT * FROM customers WHERE telephone_cle = ? AND id <> ?", cle, sauf);
    if (!l)
        return std::nullopt;
    return client_depuis(*l);
}

std::int64_t inserer_client(db::Curseur& cur, const LigneClient& c,
                            const std::optional<std::string>& telephone_cle,
                            const std::string& recherche) {
    // A new customer always starts at solde 0, whatever c.solde holds. The id comes back through
    // RETURNING id.
    return cur.inserer(
        "INSERT INTO customers (nom, telephone, telephone_cle, plafond, note, actif, recherche,"
        " solde, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?) RETURNING id",
        c.nom, c.telephone, telephone_cle, c.plafond, c.note, c.actif, recherche, c.cree_le);
}

void modifier_client(db::Curseur& cur, const LigneClient& c,
                     const std::optional<std::string>& telephone_cle,
                     const std::string& recherche) {
    // The balance is the ledger's: an edit never writes it.
    cur.executer(
        "UPDATE customers SET nom = ?, telephone = ?, telephone_cle = ?, plafond = ?, note = ?,"
        " actif = ?, recherche = ? WHERE id = ?",
        c.nom, c.telephone, telephone_cle, c.plafond, c.note, c.actif, recherche, c.id);
}

// Each option is a flag bound as 0 or 1, and a 0 drops its condition. With a plafond of 100 and
// solde 95, a montant of 5.004 passes (100.004 ≤ 100.005), but 5.01 is refused. With plancher and
// solde 20, a montant of -20.003 passes (-0.003 ≥ -0.005).
bool imputer(db::Curseur& cur, std::int64_t client_id, double montant, bool actif, bool plafond,
             bool plancher) {
    // Only exactly one changed row counts as success. An unknown id or a failed condition changes
    // nothing and gives false.
    return cur.executer(
               "UPDATE customers SET solde = solde + ? WHERE id = ? AND (? = 0 OR actif = 1)"
               " AND (? = 0 OR solde + ? <= plafond + ?) AND (? = 0 OR solde + ? >= ?)",
               montant, client_id, actif ? 1 : 0, plafond ? 1 : 0, montant, TOLERANCE,
               plancher ? 1 : 0, montant, -TOLERANCE) == 1;
}

std::int64_t inserer_ecriture(db::Curseur& cur, const LigneEcriture& e) {
    return cur.inserer(
        "INSERT INTO customer_ledger (client_id, date, type, montant, sale_id, return_id, mode,"
        " reference, session_id, auteur, motif, autorise_par)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        e.client_id, e.date, e.type, e.montant, e.sale_id, e.return_id, e.mode, e.reference,
        e.session_id, e.auteur, e.motif, e.autorise_par);
}

// An empty debut or fin leaves that side open. Each bound is bound twice: once for the emptiness
// test, once for the comparison. Dates are compared as stored text.
std::vector<LigneEcriture> ecritures(db::Curseur& cur, std::int64_t client_id,
                                     const std::string& debut, const std::string& fin) {
    std::vector<LigneEcriture> r;
    for (const db::Ligne& l :
         cur.tous("SELECT * FROM customer_ledger WHERE client_id = ? AND (? = '' OR date >= ?)"
                  " AND (? = '' OR date < ?) ORDER BY date, id",
                  client_id, debut, debut, fin, fin))
        r.push_back(ecriture_depuis(l));
    return r;
}

// No open bounds here. An empty debut matches every date, but an empty fin matches none, since no
// text sorts below ''.
std::vector<LigneEcriture> ecritures_entre(db::Curseur& cur, const std::string& debut,
                                           const std::string& fin) {
    std::vector<LigneEcriture> r;
    for (const db::Ligne& l :
         cur.tous("SELECT * FROM customer_ledger WHERE date >= ? AND date < ? ORDER BY date, id",
                  debut, fin))
        r.push_back(ecriture_depuis(l));
    return r;
}

// COALESCE and value_or both give 0 when the customer has no rows before the date.
double somme_avant(db::Curseur& cur, std::int64_t client_id, const std::string& date) {
    return cur
        .scalaire<double>(
            "SELECT COALESCE(SUM(montant), 0) FROM customer_ledger WHERE client_id = ?"
            " AND (? = '' OR date < ?)",
            client_id, date, date)
        .value_or(0);
}

// Repayments are stored below 0, so SUM(-montant) reports money received as positive. For example,
// rows of -30 and -20 in one mode give nb 2 and recu 50. The alias recu is what fills
// ParMode::montant.
std::vector<ParMode> reglements_par_mode(db::Curseur& cur, const std::string& debut,
                                         const std::string& fin,
                                         std::optional<std::int64_t> session_id) {
    std::vector<ParMode> r;
    for (const db::Ligne& l :
         cur.tous("SELECT mode, COUNT(*) AS nb, COALESCE(SUM(-montant), 0) AS recu"
                  " FROM customer_ledger WHERE type = 'remboursement' AND date >= ? AND date < ?"
                  " AND (? = 0 OR session_id = ?) GROUP BY mode ORDER BY recu DESC, mode",
                  debut, fin, session_id ? 1 : 0, session_id.value_or(0)))
        r.push_back({l.texte("mode"), l.entier("nb"), l.reel("recu")});
    return r;
}

// Return rows are summed together with credit-sale charges, so a return's row nets against them in
// the one total.
double ventes_a_credit(db::Curseur& cur, const std::string& debut, const std::string& fin) {
    return cur
        .scalaire<double>(
            "SELECT COALESCE(SUM(montant), 0) FROM customer_ledger"
            " WHERE type IN ('vente à crédit', 'retour') AND date >= ? AND date < ?",
            debut, fin)
        .value_or(0);
}

// Rows with a NULL mode are left out.
std::vector<std::string> modes_des_ventes_a_credit(db::Curseur& cur) {
    std::vector<std::string> r;
    for (const db::Ligne& l :
         cur.tous("SELECT DISTINCT mode FROM customer_ledger"
                  " WHERE type = 'vente à crédit' AND mode IS NOT NULL ORDER BY mode"))
        r.push_back(l.texte("mode"));
    return r;
}

// The cut is by id, not by date, so the sum counts every row of the customer inserted up to and
// including that one.
double somme_jusqua(db::Curseur& cur, std::int64_t client_id, std::int64_t ecriture_id) {
    return cur
        .scalaire<double>(
            "SELECT COALESCE(SUM(montant), 0) FROM customer_ledger WHERE client_id = ?"
            " AND id <= ?",
            client_id, ecriture_id)
        .value_or(0);
}

std::optional<LigneEcriture> ecriture(db::Curseur& cur, std::int64_t id) {
    auto l = cur.un("SELECT * FROM customer_ledger WHERE id = ?", id);
    if (!l)
        return std::nullopt;
    return ecriture_depuis(*l);
}

// When a sale has several charges, ORDER BY id with un takes the earliest.
std::optional<LigneEcriture> charge_de_vente(db::Curseur& cur, std::int64_t sale_id) {
    auto l = cur.un(
        "SELECT * FROM customer_ledger WHERE sale_id = ? AND type = 'vente à crédit'"
        " ORDER BY id",
        sale_id);
    if (!l)
        return std::nullopt;
    return ecriture_depuis(*l);
}

// Gives nullopt both when no sale has that id and when its client_id is NULL.
std::optional<std::int64_t> client_de_vente(db::Curseur& cur, std::int64_t sale_id) {
    return cur.scalaire<std::int64_t>("SELECT client_id FROM sales WHERE id = ?", sale_id);
}

// Overwrites any client_id already set. The ledger and balance are left as they are.
void rattacher_vente(db::Curseur& cur, std::int64_t sale_id, std::int64_t client_id) {
    cur.executer("UPDATE sales SET client_id = ? WHERE id = ?", client_id, sale_id);
}

void activer(db::Curseur& cur, std::int64_t client_id, bool actif) {
    cur.executer("UPDATE customers SET actif = ? WHERE id = ?", actif, client_id);
}

}  // namespace creances
