#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// The categories as the shop edits them (names, order, merges), on the caller's scope.
// The rules (what may be deleted, which names are taken) are core/categories'.
namespace db::categories {

struct Ligne {
    std::int64_t id = 0;
    std::string nom;
    std::int64_t ordre = 0;
    bool base = false;
};

// In the shop's order.
std::vector<Ligne> toutes(Curseur& cur);
std::optional<Ligne> lire(Curseur& cur, std::int64_t id);

// A new category after the others; returns its id.
std::int64_t creer(Curseur& cur, const std::string& nom);
void renommer(Curseur& cur, std::int64_t id, const std::string& nom);
void placer(Curseur& cur, std::int64_t id, std::int64_t ordre);

// Products of the category, archived ones included (they keep their category).
std::int64_t nombre_produits(Curseur& cur, std::int64_t id);

// Moves the products of `source` (and the stocktakes that cover it) to `cible`, then
// deletes `source`. Returns the number of products moved.
std::int64_t fusionner(Curseur& cur, std::int64_t source, std::int64_t cible);
// Deletes a category no product refers to.
void supprimer(Curseur& cur, std::int64_t id);

}  // namespace db::categories
