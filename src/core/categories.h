#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/auth.h"

// The categories editor: create, rename, reorder, merge one into another (its products
// move), delete an empty one. The shop's base categories stay unless merged. Every
// change is an administrator's.
namespace categories {

struct Categorie {
    std::int64_t id = 0;
    std::string nom;
    bool base = false;  // one of the shop's first categories: stays unless merged
};

// In the shop's order.
std::vector<Categorie> lister();

// A name is required, at most 60 characters, and not another category's (case and
// accents ignored). Returns the new id.
std::int64_t creer(const std::string& nom, const auth::Utilisateur& par);
void renommer(std::int64_t id, const std::string& nom, const auth::Utilisateur& par);
// Moves the category one place up (sens < 0) or down (sens > 0); nothing at either end.
void deplacer(std::int64_t id, int sens, const auth::Utilisateur& par);
// Moves every product of `source` into `cible` and deletes `source` (a base one too).
// Returns the number of products moved.
std::int64_t fusionner(std::int64_t source, std::int64_t cible, const auth::Utilisateur& par);
// Deletes a category without products; refused for a base category.
void supprimer(std::int64_t id, const auth::Utilisateur& par);

}  // namespace categories
