#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/db.h"

// The catalogue: categories and products. Every function runs in its own scope.
namespace models {

struct Categorie {
    std::int64_t id = 0;
    std::string nom;
};

// One row of `products`, with the category's name and the unit margin.
struct Produit {
    std::int64_t id = 0;
    std::string sku;
    std::string nom;
    std::optional<std::int64_t> category_id;
    std::optional<std::string> marque;
    std::optional<std::string> modele_compatible;
    double prix_achat = 0.0;
    double prix_vente = 0.0;
    std::int64_t quantite = 0;
    std::int64_t seuil_alerte = 5;
    std::optional<std::string> qr_path;
    std::optional<std::string> code_barres;
    std::optional<std::string> date_creation;

    std::optional<std::string> categorie;  // none without a category (or a missing one)
    double marge = 0.0;                    // prix_vente - prix_achat, rounded to 2 decimals

    // In memory only: the barcode image a label sheet prints. Never stored.
    std::optional<std::string> barcode_path;
};

// Column name -> new value, for modifier_produit. std::monostate stores NULL.
using Champs = std::map<std::string, db::Valeur>;

std::vector<Categorie> lister_categories();
// Id of the category with that exact name, inserted when there is none yet.
std::int64_t ajouter_categorie(const std::string& nom);

// PREFIXE_SKU-{count of products + 1, at least 4 digits}.
std::string generer_sku();

// Inserts the product (and, when quantite > 0, its "Stock initial" movement) in one
// scope. Without a SKU, the generated one is used, or the next free number after it.
// Returns the id and the SKU.
std::pair<std::int64_t, std::string> creer_produit(
    const std::string& nom, std::optional<std::int64_t> category_id = std::nullopt,
    const std::string& marque = "", const std::string& modele_compatible = "",
    double prix_achat = 0.0, double prix_vente = 0.0, std::int64_t quantite = 0,
    std::optional<std::int64_t> seuil_alerte = std::nullopt,
    const std::optional<std::string>& sku = std::nullopt,
    const std::optional<std::string>& code_barres = std::nullopt);

void maj_qr_path(std::int64_t product_id, const std::string& qr_path);

// Sets the given columns. A name that is not a column of `products` throws
// SQLite::Exception and changes nothing; no field at all opens no scope.
void modifier_produit(std::int64_t product_id, const Champs& champs);

// Removes the returned lines of its sale lines, those sale lines, its movements, then
// the product.
void supprimer_produit(std::int64_t product_id);

// Products whose nom, sku, marque, modele_compatible or code_barres is LIKE
// '%recherche%' (an empty search keeps all), of one category when category_id is
// given and not 0; ordered by nom.
std::vector<Produit> lister_produits(const std::string& recherche = "",
                                     std::optional<std::int64_t> category_id = std::nullopt);

std::optional<Produit> produit_par_sku(const std::string& sku);
// A product whose SKU or maker barcode equals the trimmed code; none for an empty code.
std::optional<Produit> produit_par_code(const std::optional<std::string>& code);
std::optional<Produit> produit_par_id(std::int64_t product_id);
// quantite <= seuil_alerte, fewest units first.
std::vector<Produit> produits_en_alerte();

namespace detail {
// SKU text of a sequence number: prefix, hyphen, number padded to 4 digits.
std::string format_sku(std::int64_t numero);
// Correctly rounded to the cent, ties to even (10 - 9.99 gives 0.01).
double arrondi_centime(double valeur);
// Every column of products plus the category's name as `categorie`.
extern const char* const PRODUIT_SELECT;
}  // namespace detail

}  // namespace models
