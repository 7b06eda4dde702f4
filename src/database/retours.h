#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// Returns of sold items and their lines, on the caller's scope. The rules (the cap on what
// comes back, the refund, the stock) are core/retours'; here only the SQL.
namespace db::retours {

// A sale line as a return sees it: what it sold, what came back already.
struct LigneVendue {
    std::int64_t sale_item_id = 0;
    std::int64_t product_id = 0;
    std::string sku;
    std::string nom;
    std::int64_t vendu = 0;
    std::int64_t deja_retourne = 0;
    double prix_unitaire = 0;
    bool archive = false;
};

struct Retour {
    std::int64_t id = 0;
    std::int64_t sale_id = 0;
    std::string date;
    std::optional<std::string> vendeur;
    std::string mode_remboursement;
    double total = 0;
    std::optional<std::string> motif;
};

struct LigneRetour {
    std::int64_t id = 0;
    std::int64_t return_id = 0;
    std::int64_t sale_item_id = 0;
    std::int64_t product_id = 0;
    std::int64_t quantite = 0;
    double prix_unitaire = 0;
    bool remis_en_stock = true;
    std::optional<std::string> motif;
    std::string nom;
    std::string sku;
};

// The sale's lines in id order; one of them, when it belongs to the sale.
std::vector<LigneVendue> lignes_vendues(Curseur& cur, std::int64_t sale_id);
std::optional<LigneVendue> ligne_vendue(Curseur& cur, std::int64_t sale_id,
                                        std::int64_t sale_item_id);

// How many returns the sale had and what they refunded in all.
std::pair<std::int64_t, double> totaux(Curseur& cur, std::int64_t sale_id);

// Locks the sale's row to the end of the scope on an engine with row locks; false for an
// unknown sale.
bool verrouiller_vente(Curseur& cur, std::int64_t sale_id);

// A new return; returns its id. `r.id` is ignored.
std::int64_t inserer(Curseur& cur, const Retour& r, const std::string& caisse);

// The returned lines, written in one go.
void inserer_lignes(Curseur& cur, const std::vector<LigneRetour>& lignes);

std::optional<Retour> retour(Curseur& cur, std::int64_t id);
std::vector<LigneRetour> lignes(Curseur& cur, std::int64_t return_id);

// An archived product's name and maker code, or nothing for one still in the catalogue.
struct ProduitArchive {
    std::string nom;
    std::optional<std::string> code_barres;
};
std::optional<ProduitArchive> produit_archive(Curseur& cur, std::int64_t product_id);

// The name of an active product other than `product_id` holding the maker code `code`.
std::optional<std::string> detenteur_du_code(Curseur& cur, std::int64_t product_id,
                                             const std::string& code);

// Puts an archived product back into the catalogue.
void desarchiver(Curseur& cur, std::int64_t product_id);

}  // namespace db::retours
