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
    bool archive = false;             // sold, then taken out of the catalogue: kept for the history
    std::optional<double> prix_gros;  // the price to resellers; none: the retail price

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
// A maker code that an active product already answers to throws ErreurMetier: "Le
// code-barres « {code} » est déjà utilisé par « {nom} » ({sku})." Returns the id and
// the SKU.
std::pair<std::int64_t, std::string> creer_produit(
    const std::string& nom, std::optional<std::int64_t> category_id = std::nullopt,
    const std::string& marque = "", const std::string& modele_compatible = "",
    double prix_achat = 0.0, double prix_vente = 0.0, std::int64_t quantite = 0,
    std::optional<std::int64_t> seuil_alerte = std::nullopt,
    const std::optional<std::string>& sku = std::nullopt,
    const std::optional<std::string>& code_barres = std::nullopt);

void maj_qr_path(std::int64_t product_id, const std::string& qr_path);

// Sets the given columns. A name that is not a column of `products` throws
// db::ErreurBase and changes nothing; no field at all opens no scope. A maker code
// taken by another active product throws ErreurMetier as creer_produit does. The stock
// ("quantite") is refused: it changes only through movements.
void modifier_produit(std::int64_t product_id, const Champs& champs);

// True when some sale line names the product: deleting it would archive it.
bool produit_deja_vendu(std::int64_t product_id);

enum class Suppression { supprime, archive };

// A product that appears in a sale is archived (it leaves the catalogue, the till, the
// alerts and the label sheets; sales, receipts and reports keep it whole). Any other is
// deleted with its movements. An unknown id changes nothing.
Suppression supprimer_produit(std::int64_t product_id);

// Brings an archived product back. Throws ErreurMetier when its maker code has been
// given to an active product meanwhile.
void restaurer_produit(std::int64_t product_id);

// What the catalogue shows: a search typed by the user (case, accents and ligatures
// ignored; "%" and "_" are plain characters) over name, SKU, brand, compatible model and
// maker code; a category (none or 0: all); active or archived products.
struct FiltreCatalogue {
    std::string recherche;
    std::optional<std::int64_t> category_id;
    bool archives = false;
    bool operator==(const FiltreCatalogue&) const = default;
};

// How many products the filter keeps, then any window of them ordered by name and id:
// the products screen reads only the rows it shows.
std::int64_t compter_produits(const FiltreCatalogue& filtre);
std::vector<Produit> page_produits(const FiltreCatalogue& filtre, std::int64_t debut,
                                   std::int64_t nombre);
// The row of a product within the filter's order, or none when the filter leaves it out:
// a reloaded table keeps its selection without reading the rows before it.
std::optional<std::int64_t> rang_produit(const FiltreCatalogue& filtre, std::int64_t product_id);

// Every active product the search and category keep, ordered by name and id.
std::vector<Produit> lister_produits(const std::string& recherche = "",
                                     std::optional<std::int64_t> category_id = std::nullopt);

std::optional<Produit> produit_par_sku(const std::string& sku);
// The active product a scanned or typed code designates: its SKU or maker code equal
// to the trimmed code, else a maker code of which the code is another standard form
// (a 12-digit code printed as EAN-13, UPC-A read as EAN-13). Exact matches first, then
// the lowest id. `nombre` counts the products that matched equally well: above 1, a
// store of an older release holds duplicates and the lowest id was taken.
struct CodeTrouve {
    Produit produit;
    std::int64_t nombre = 1;
};
std::optional<CodeTrouve> chercher_code(const std::optional<std::string>& code);
// chercher_code's product; none for an empty code.
std::optional<Produit> produit_par_code(const std::optional<std::string>& code);
std::optional<Produit> produit_par_id(std::int64_t product_id);
// Active products with quantite <= seuil_alerte, fewest units first.
std::vector<Produit> produits_en_alerte();

namespace detail {
// SKU text of a sequence number: prefix, hyphen, number padded to 4 digits.
std::string format_sku(std::int64_t numero);
// Correctly rounded to the cent, ties to even (10 - 9.99 gives 0.01).
double arrondi_centime(double valeur);
// The folded text searched for a product, one line per field.
std::string texte_recherche(const std::string& nom, const std::string& sku,
                            const std::string& marque, const std::string& modele_compatible,
                            const std::string& code_barres);
// Every column of products plus the category's name as `categorie`.
extern const char* const PRODUIT_SELECT;
// compter_produits, page_produits and rang_produit on the caller's scope: a screen reads
// its count and the rows it shows in one.
std::int64_t compter_produits(db::Curseur& cur, const FiltreCatalogue& filtre);
std::vector<Produit> page_produits(db::Curseur& cur, const FiltreCatalogue& filtre,
                                   std::int64_t debut, std::int64_t nombre);
std::optional<std::int64_t> rang_produit(db::Curseur& cur, const FiltreCatalogue& filtre,
                                         std::int64_t product_id);
// produits_en_alerte on the caller's scope.
std::vector<Produit> produits_en_alerte(db::Curseur& cur);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::arrondi_centime;
using detail::compter_produits;
using detail::page_produits;
using detail::produits_en_alerte;
using detail::rang_produit;
using detail::texte_recherche;

}  // namespace models
