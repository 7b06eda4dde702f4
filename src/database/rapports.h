#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// What the reports and the sales history read, on the caller's scope. What a filter means
// (day bounds, folding, who sees what) is core's; here only the SQL.
namespace db::rapports {

// A search among sales; empty texts and absent values mean any. Texts are matched as
// given: the user's "%" and "_" are plain characters.
struct CriteresVentes {
    std::optional<std::pair<std::string, std::string>> dates;  // [debut, fin)
    std::optional<std::int64_t> numero;
    std::optional<std::pair<double, double>> total;  // [min, max)
    std::string produit;                             // part of a sold product's folded search text
    std::string mode;                                // a payment mode the sale used
    std::string reference;                           // part of a payment's reference, in lower case
    std::string client;                              // part of the customer's folded search text
    std::string vendeur;
    std::string caisse;
};

struct VenteTrouvee {
    std::int64_t id = 0;
    std::string date;
    double total = 0;
    std::string mode_paiement;
    std::optional<std::string> vendeur;
    std::optional<std::string> caisse;
};

std::int64_t compter_ventes(Curseur& cur, const CriteresVentes& c);

// Newest first, `nombre` of them after skipping `debut`.
std::vector<VenteTrouvee> page_ventes(Curseur& cur, const CriteresVentes& c, std::int64_t debut,
                                      std::int64_t nombre);

// Cost of one sale line, over `sale_items si` joined to `products p`: the unit cost
// frozen at the sale unless it is 0, else the product's purchase price of the moment,
// else 0; times the quantity.
inline constexpr const char* COUT_EXPR =
    "(si.quantite * COALESCE(NULLIF(si.cout_unitaire, 0), p.prix_achat, 0))";

// What a returned line takes back from the cost, over `return_items ri` joined to its
// sale line `si` and product `p`: the sale line's unit cost by the rule above, for the
// items back in stock only (a faulty item's cost stays a loss).
inline constexpr const char* COUT_RETOUR_EXPR =
    "(CASE WHEN ri.remis_en_stock <> 0 THEN ri.quantite * "
    "COALESCE(NULLIF(si.cout_unitaire, 0), p.prix_achat, 0) ELSE 0 END)";

// What a returned line refunds.
inline constexpr const char* MONTANT_RETOUR_EXPR = "(ri.quantite * ri.prix_unitaire)";

// The period filter on the sale date, over `sales s`: its conditions and their values in
// binding order. Empty when neither day is given.
struct Bornes {
    std::vector<std::string> conditions;
    std::vector<std::string> valeurs;
    // " WHERE c1 AND c2", or "" without conditions.
    std::string where() const;
    // The same filter on another date column (the returns' "r.date"), its till condition on
    // that table's till.
    Bornes sur(const std::string& colonne) const;
    // The same, and only the sales of `caisse` when one is named.
    Bornes de_la_caisse(const std::optional<std::string>& caisse) const;
};

// From a day key to another, both included; an empty or absent key leaves that side open.
Bornes bornes(const std::optional<std::string>& date_debut,
              const std::optional<std::string>& date_fin);

// The dates that begin with the key (a LIKE prefix, "%" and "_" wildcards, A-Z in either
// case), as a range of the date index when the key holds only digits and separators.
Bornes filtre_du_jour(const std::string& cle);

// The sales of one drawer session.
Bornes de_la_session(std::int64_t session_id);

// Binds the filter's values from the first parameter on.
void lier(Requete& stmt, const Bornes& b, int premier = 1);

// The payment breakdown's query over a filter, whose values are bound twice in a row: a
// sale without payment rows (an older release's) stands for one payment of its mode.
std::string sql_par_mode(const Bornes& filtre);

// A count and an amount under a name (a mode, a seller).
struct Groupe {
    std::string nom;
    std::int64_t nb = 0;
    double montant = 0;
};

// The payments of the sales the filter keeps, by mode, the largest first.
std::vector<Groupe> par_mode(Curseur& cur, const Bornes& filtre);

// A product's sums over some lines, before rounding.
struct Cumul {
    std::int64_t pid = 0;
    std::string sku, nom;
    std::int64_t qte = 0;
    double ca = 0, cout = 0;
};

struct Totaux {
    double ca = 0;
    double cout = 0;
};

// The sale lines the filter keeps: their net and cost, in all and by product (the largest
// profit first).
Totaux totaux_lignes(Curseur& cur, const Bornes& filtre);
std::vector<Cumul> marges_par_produit(Curseur& cur, const Bornes& filtre);

// The returned lines the filter (over "r.date") keeps: what they refunded and the cost
// back in stock, in all and by product.
Totaux totaux_retours(Curseur& cur, const Bornes& filtre_retours);
std::vector<Cumul> retours_par_produit(Curseur& cur, const Bornes& filtre_retours);

// The sales the filter keeps, driven by the sales through their date index: how many and
// their total; the cost of their lines; by seller ("(inconnu)" for none), the largest
// first; by product, the most sold first, at most `limite` when given.
Groupe ventes(Curseur& cur, const Bornes& filtre);
double cout_des_ventes(Curseur& cur, const Bornes& filtre);
std::vector<Groupe> ventes_par_vendeur(Curseur& cur, const Bornes& filtre);
std::vector<Cumul> articles_vendus(Curseur& cur, const Bornes& filtre,
                                   std::optional<std::int64_t> limite);

// The returns the filter (over "r.date") keeps, by refund mode (the largest first), and
// their refunds by the seller of the sale given back.
std::vector<Groupe> retours_par_mode(Curseur& cur, const Bornes& filtre_retours);
std::vector<Groupe> rembourse_par_vendeur(Curseur& cur, const Bornes& filtre_retours);

// A sale with its discounts, its lines' net and cost.
struct VenteRemisee {
    std::int64_t id = 0;
    std::string date;
    std::optional<std::string> vendeur;
    std::optional<std::string> autorisee_par;
    double remise = 0;
    double net = 0;
    double cout = 0;
};

// In date order, the sales the filter keeps: those with a discount; those with a reduced
// line (discounted, or at a wholesale price) sold below its cost.
std::vector<VenteRemisee> ventes_remisees(Curseur& cur, const Bornes& filtre);
std::vector<VenteRemisee> ventes_sous_cout(Curseur& cur, const Bornes& filtre);

// The workbook's sheets read straight from the store, row by row.
enum class Feuille {
    ventes,              // sales by date
    lignes,              // their lines, sale by sale
    jours,               // sales and refunds by day, net of the refunds
    retours,             // returned lines
    paiements_par_mode,  // the payment breakdown
    paiements,           // every payment with its reference
    inventaires,         // the validated stocktakes' lines
    produits,            // the catalogue as it stands, by SKU
};

// A row: the sheet's columns, in order.
using Rangee = std::vector<Valeur>;

// Hands the sheet's rows to `ecrire` in the sheet's order. `filtre` is the sales' (over
// "s.date"; the returns' is drawn from it); the stocktakes take the period alone, and the
// catalogue no filter.
void parcourir(Curseur& cur, Feuille feuille, const Bornes& filtre,
               const std::function<void(const Rangee&)>& ecrire);

// The rows the sheet will hold (sales, lines and returns are counted; 0 for the others).
std::int64_t compter(Curseur& cur, Feuille feuille, const Bornes& filtre);

}  // namespace db::rapports
