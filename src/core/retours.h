#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Goods a customer brings back from a recorded sale: the refund, the stock they return
// to, and the return receipt.
namespace retours {

// One line of a return as the till asks for it.
struct LigneARetourner {
    std::int64_t sale_item_id = 0;
    std::int64_t quantite = 0;
    bool remis_en_stock = true;  // a faulty item does not go back on the shelf
};

// One row of `sale_returns`.
struct Retour {
    std::int64_t id = 0;
    std::int64_t sale_id = 0;
    std::string date;
    std::optional<std::string> vendeur;
    std::string mode_remboursement;
    double total = 0.0;  // refunded, not rounded
    std::optional<std::string> motif;
};

// One row of `return_items`, with its product's name and SKU.
struct LigneRetour {
    std::int64_t id = 0;
    std::int64_t return_id = 0;
    std::int64_t sale_item_id = 0;
    std::int64_t product_id = 0;
    std::int64_t quantite = 0;
    double prix_unitaire = 0.0;  // the sale line's price
    bool remis_en_stock = true;
    std::optional<std::string> motif;  // "Retour défectueux vente #{id}" for a faulty item
    std::string nom;
    std::string sku;
    double montant() const { return static_cast<double>(quantite) * prix_unitaire; }
};

struct DetailRetour {
    std::optional<Retour> retour;  // none when no return has the id
    std::vector<LigneRetour> lignes;
};

// A sale line with what was sold and what its returns already gave back.
struct LigneRetournable {
    std::int64_t sale_item_id = 0;
    std::int64_t product_id = 0;
    std::string sku;
    std::string nom;
    std::int64_t vendu = 0;
    std::int64_t deja_retourne = 0;
    double prix_unitaire = 0.0;
    bool archive = false;  // the product has left the catalogue since
    std::int64_t restant() const { return vendu - deja_retourne; }
};

struct EtatRetours {
    std::vector<LigneRetournable> lignes;  // by sale line id
    std::int64_t nb_retours = 0;
    double total_rembourse = 0.0;
    // Every line of the sale given back whole (a sale without lines is not).
    bool entierement_retournee() const;
};

// What a return of `quantites` (one per line of `lignes`, in their order) gives back: what
// enregistrer_retour records for it.
double montant_retour(const std::vector<LigneRetournable>& lignes,
                      const std::vector<std::int64_t>& quantites);

// The modes a refund can be paid in: "Espèces" first, then the other modes the checkout
// offers, in its order.
std::vector<std::string> modes_remboursement();
// The same for one sale: a sale put on a customer's account is refunded to it by default
// (the credit mode first); the shop may still choose another mode.
std::vector<std::string> modes_remboursement(std::int64_t sale_id);

// The sale's lines with their returned quantities, and its returns so far.
EtatRetours etat_retours(std::int64_t sale_id);

// Records the return in one transaction: checks every line against what was sold minus
// every earlier return of it, then writes the return, its lines, and for the items going
// back to stock the stock raise with one "entree" movement "Retour vente #{sale}". Lines
// of quantity 0 are left out. A product archived since the sale whose units go back to
// stock returns to the catalogue with them: stock nobody can sell would be lost from
// sight (its maker code must be free again, else ErreurMetier). Throws ErreurMetier for
// an unknown sale or line, a
// negative quantity, no line at all, no refund mode, or a quantity above what remains.
// Returns the return id and the refunded total (quantity x the sale line's price).
std::pair<std::int64_t, double> enregistrer_retour(
    std::int64_t sale_id, const std::vector<LigneARetourner>& lignes,
    const std::string& mode_remboursement, const std::optional<std::string>& vendeur = std::nullopt,
    const std::optional<std::string>& motif = std::nullopt);

DetailRetour detail_retour(std::int64_t return_id);

// TICKETS_DIR/retour_{id}.pdf on the receipt's roll layout: "RETOUR — Ticket #{id}", the
// lines with negative amounts, the refund and its mode, the original sale's reference.
// Throws ErreurMetier("Retour introuvable.") before writing anything.
std::string generer_ticket_retour(std::int64_t return_id);

}  // namespace retours
