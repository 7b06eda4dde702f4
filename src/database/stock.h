#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// Products' quantities and their movements, on the caller's scope. The rules (what may be
// taken out, when a count is refused) are core's; here only the SQL, once for both engines.
namespace db::stock {

// The product's quantity, or nothing for an unknown product.
std::optional<std::int64_t> quantite(Curseur& cur, std::int64_t product_id);

// Adds `difference` (below 0: takes it out) to the product's quantity, unconditionally.
void ajouter(Curseur& cur, std::int64_t product_id, std::int64_t difference);

// Adds `difference` only while the quantity is still `attendu`; false when it was not.
bool ajouter_si_inchange(Curseur& cur, std::int64_t product_id, std::int64_t difference,
                         std::int64_t attendu);

// Adds `difference` only while the quantity stays at or above 0; false when it would not.
bool ajouter_sans_negatif(Curseur& cur, std::int64_t product_id, std::int64_t difference);

// One movement ("entree", "sortie" or "ajustement") dated `date`.
void ecrire_mouvement(Curseur& cur, std::int64_t product_id, const std::string& type,
                      std::int64_t quantite, const std::string& motif, const std::string& date);

// A movement with its product's name and SKU.
struct Mouvement {
    std::int64_t id = 0;
    std::int64_t product_id = 0;
    std::string type;
    std::int64_t quantite = 0;
    std::optional<std::string> motif;
    std::string date;
    std::string produit;
    std::string sku;
};

// Newest first (ties by id), at most `limite`, of one product when `product_id` is given.
std::vector<Mouvement> mouvements(Curseur& cur, std::optional<std::int64_t> product_id,
                                  std::int64_t limite);

}  // namespace db::stock
