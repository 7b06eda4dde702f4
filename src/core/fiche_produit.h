#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the product form edits, as one typed record: the form never names a column.
namespace fiche_produit {

struct FicheProduit {
    std::string nom;
    std::optional<std::int64_t> category_id;
    std::string marque;
    std::string modele_compatible;
    std::optional<std::string> code_barres;
    double prix_achat = 0.0;
    double prix_vente = 0.0;
    std::optional<double> prix_gros;  // none: resellers pay the retail price
    std::int64_t seuil_alerte = 0;
    std::int64_t quantite = 0;  // the initial stock of a new product; an edit keeps the stock
    // The cost follows the receptions: an edit leaves it as stored (the form shows it
    // rounded to the shop's decimals, which would otherwise overwrite the cents).
    bool cout_des_receptions = false;
};

// Sets every field of the product but its stock.
void modifier(std::int64_t product_id, const FicheProduit& fiche);

struct Creation {
    std::int64_t id = 0;
    std::string sku;
    // Why its QR picture could not be made; the product is stored all the same.
    std::optional<std::string> erreur_qr;
};

// Stores a new product with its initial stock, then makes its QR picture.
Creation creer(const FicheProduit& fiche);

}  // namespace fiche_produit
