#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Curseur;
}

// Stock changes outside of sales, each written with its one movement.
namespace inventory {

// One row of `stock_movements`.
struct MouvementStock {
    std::int64_t id = 0;
    std::int64_t product_id = 0;
    std::string type;           // "entree", "sortie" or "ajustement"
    std::int64_t quantite = 0;  // units moved; for "ajustement" the signed difference
    std::optional<std::string> motif;
    std::string date;
};

// A movement with its product's name and SKU.
struct MouvementHistorique : MouvementStock {
    std::string produit;
    std::string sku;
};

// Raises the stock; ErreurMetier "La quantité doit être positive." for 0 or less.
void entree_stock(std::int64_t product_id, std::int64_t quantite,
                  const std::string& motif = "Réapprovisionnement");
// Lowers the stock; refuses 0 or less, an unknown product and a stock too low.
void sortie_stock(std::int64_t product_id, std::int64_t quantite,
                  const std::string& motif = "Sortie manuelle");
// Writes the counted quantity; the movement carries the difference (0 included).
void ajuster_stock(std::int64_t product_id, std::int64_t nouvelle_quantite,
                   const std::string& motif = "Inventaire");
// Newest first (ties by id), of one product when product_id is given and not 0.
std::vector<MouvementHistorique> historique_mouvements(
    std::optional<std::int64_t> product_id = std::nullopt, std::int64_t limite = 200);

namespace detail {
// historique_mouvements on the caller's scope.
std::vector<MouvementHistorique> historique_mouvements(db::Curseur& cur,
                                                       std::optional<std::int64_t> product_id,
                                                       std::int64_t limite);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::historique_mouvements;

}  // namespace inventory
