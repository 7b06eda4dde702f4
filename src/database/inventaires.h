#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// Stocktakes (a count, the categories it covers and one line per product), on the caller's
// scope. The rules (who may open or close one, what a scan adds, what a validation
// writes) are core/inventaire's; here only the SQL. A count's status is the caller's text;
// the open one is "en cours".
namespace db::inventaires {

struct Comptage {
    std::int64_t id = 0;
    std::string statut;
    std::string perimetre;
    std::string ouvert_le;
    std::string ouvert_par;
    std::optional<std::string> clos_le;
    std::optional<std::string> clos_par;
    bool non_comptes_a_zero = false;
};

// One product of a count, with what the screen shows.
struct LigneComptage {
    std::int64_t id = 0;
    std::int64_t product_id = 0;
    std::string sku;
    std::string nom;
    std::optional<std::string> categorie;
    // What the store expects on the shelf: the stock when the product was first counted
    // (later sales and receipts are in the stock, not on the counted shelf); the stock of
    // the moment while it is not counted yet.
    std::int64_t theorique = 0;
    std::optional<std::int64_t> compte;  // none until counted: never the expected value
    std::optional<std::string> premier_comptage;
    std::optional<std::string> compte_par;
    double prix_achat = 0;  // the cost of the moment; frozen at validation
};

std::optional<Comptage> comptage(Curseur& cur, std::int64_t id);
// The count with that status (the open one).
std::optional<Comptage> au_statut(Curseur& cur, const std::string& statut);
// Every count, newest first.
std::vector<Comptage> tous(Curseur& cur);

// The name of a category, for the count's scope.
std::optional<std::string> nom_categorie(Curseur& cur, std::int64_t category_id);

// A new count with its categories (none: the whole catalogue) and one line per active
// product they cover, expecting its stock of now; returns its id.
std::int64_t creer(Curseur& cur, const Comptage& c, const std::vector<std::int64_t>& categories);

// Stamps the count's last entry while it has status `ouvert`: its row is then held to the
// end of the scope. False when it has another status or does not exist.
bool tenir(Curseur& cur, std::int64_t id, const std::string& ouvert, const std::string& date);

// The lines by category name, then product name and id; with `par_id`, by line id.
std::vector<LigneComptage> lignes(Curseur& cur, std::int64_t id, bool par_id = false);
std::optional<LigneComptage> ligne_du_produit(Curseur& cur, std::int64_t id,
                                              std::int64_t product_id);

bool a_une_ligne(Curseur& cur, std::int64_t id, std::int64_t product_id);
// True when the count covers the product's category (or the whole catalogue).
bool couvre(Curseur& cur, std::int64_t id, std::optional<std::int64_t> category_id);
// A line for the product, expecting its stock of now.
void ajouter_ligne(Curseur& cur, std::int64_t id, std::int64_t product_id);

// Adds `quantite` to the product's count while it stays within `maximum`; the first count
// takes the stock of that moment as expected. False when the line was not changed.
bool ajouter_au_compte(Curseur& cur, std::int64_t id, std::int64_t product_id,
                       std::int64_t quantite, std::int64_t maximum, const std::string& date,
                       const std::string& par);
// Sets the product's count, the stock of now expected. False without such a line.
bool fixer_compte(Curseur& cur, std::int64_t id, std::int64_t product_id, std::int64_t quantite,
                  const std::string& date, const std::string& par);

// The uncounted lines expect the stock of now and are counted as 0 (`a_zero`) or stay
// uncounted; then every line's cost is frozen at the product's.
void figer(Curseur& cur, std::int64_t id, bool a_zero, const std::string& date,
           const std::string& par);

// Closes the count with `statut`; with `non_comptes_a_zero`, records how the uncounted
// products were treated.
void clore(Curseur& cur, std::int64_t id, const std::string& statut, const std::string& date,
           const std::string& par, std::optional<bool> non_comptes_a_zero = std::nullopt);

}  // namespace db::inventaires
