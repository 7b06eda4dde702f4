#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/remises.h"

namespace db {
class Curseur;
}

// Recording a sale, and the questions screens and receipts ask about sales.
namespace sales {

// One cart line handed to finaliser_vente: its catalogue price (retail, or wholesale in a
// wholesale sale) and the line's own discount, an amount for the whole line.
struct LignePanier {
    std::int64_t product_id = 0;
    std::int64_t quantite = 0;
    double prix_unitaire = 0.0;
    double remise = 0.0;
    // The product's stock the till read when it put the line in the cart: enough then and
    // short now means another till sold those units (texte_vendu_ailleurs).
    std::optional<std::int64_t> stock_vu = std::nullopt;
};

// What the sale as a whole carries beside its lines.
struct Conditions {
    double remise_ticket = 0.0;  // an amount, spread over the lines (remises::repartir)
    bool gros = false;           // priced at the wholesale prices
    // The administrator who let the sale go beyond the seller's limit or below cost.
    std::optional<remises::Autorisation> autorisation;
    // The key the till made when this cart's checkout began (nouvelle_cle): a sale already
    // recorded under it is that sale, found again rather than written twice.
    std::optional<std::string> cle;
};

// One row of `sales`.
struct Vente {
    std::int64_t id = 0;
    std::string date;
    double total = 0.0;  // sum of the line subtotals (net of every discount), not rounded
    std::string mode_paiement;
    std::optional<std::string> vendeur;
    double remise_ticket = 0.0;
    bool gros = false;
    std::optional<std::string> remise_autorisee_par;
    std::string caisse;  // the till that recorded it
};

// One row of `sale_items`.
struct LigneVente {
    std::int64_t id = 0;
    std::int64_t sale_id = 0;
    std::int64_t product_id = 0;
    std::int64_t quantite = 0;
    double prix_unitaire = 0.0;   // net: sous_total / quantite
    double cout_unitaire = 0.0;   // purchase price frozen when the sale was recorded
    double sous_total = 0.0;      // net of the line's discount and its share of the ticket's
    double prix_catalogue = 0.0;  // before any discount (a line of an older release: its net)
    double remise = 0.0;          // the line's own discount
    double remise_ticket = 0.0;   // its share of the ticket discount
};

// A sale line with the name and SKU of its product.
struct LigneDetailVente : LigneVente {
    std::string nom;
    std::string sku;
};

struct DetailVente {
    std::optional<Vente> vente;            // none when no sale has the id
    std::vector<LigneDetailVente> lignes;  // by line id; lines of deleted products are gone
};

struct VentesDuJour {
    std::int64_t nombre = 0;
    double chiffre_affaires = 0.0;  // net of today's refunds, rounded to 2 decimals
};

// A new sale key: a random UUID (version 4), "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string nouvelle_cle();

// The message of a sale refused because another till sold the units this one had seen.
std::string texte_vendu_ailleurs(const std::string& nom);

// Checks every line, then writes the sale, its lines, the stock decrements and one
// "sortie" movement per line, all in one transaction. Throws ErreurMetier for an
// empty cart, an unknown product, a quantity below 1 or a stock too low for the
// product's summed quantity, a discount larger than its line or ticket, and for a
// discount beyond the seller's role limit or a reduced line below its cost without an
// administrator's authorisation. Returns the sale id and the unrounded net total. The sale
// names this PC's till (config::CAISSE). With a key already recorded, nothing is written
// and the recorded sale's id and total come back.
std::pair<std::int64_t, double> finaliser_vente(
    const std::vector<LignePanier>& panier, const std::string& mode_paiement = "Espèces",
    const std::optional<std::string>& vendeur = std::nullopt, const Conditions& conditions = {});

VentesDuJour ventes_du_jour();
DetailVente detail_vente(std::int64_t sale_id);
// Latest first (ties by id), at most `limite`.
std::vector<Vente> historique_ventes(std::int64_t limite = 100);

// The id of the last sale recorded on this store, whoever recorded it; none before the
// first.
std::optional<std::int64_t> derniere_vente();
namespace detail {

// ventes_du_jour and historique_ventes on the caller's scope.
VentesDuJour ventes_du_jour(db::Curseur& cur);
std::vector<Vente> historique_ventes(db::Curseur& cur, std::int64_t limite);

// The sale recorded under `cle`, with its total; none when no sale has it.
std::optional<std::pair<std::int64_t, double>> vente_par_cle(db::Curseur& cur,
                                                             const std::string& cle);

// The sum of quantite x prix_unitaire over the lines, in cart order, not rounded.
double total_panier(const std::vector<LignePanier>& panier);
// The cart priced: catalogue amounts, discounts and the ticket discount spread.
remises::Tarif tarif_panier(const std::vector<LignePanier>& panier, double remise_ticket);

// finaliser_vente's checks and writes on the cursor of a scope the caller holds, so that
// other rows (the payments) join the sale's transaction.
std::pair<std::int64_t, double> ecrire_vente(db::Curseur& cur,
                                             const std::vector<LignePanier>& panier,
                                             const std::string& mode_paiement,
                                             const std::optional<std::string>& vendeur,
                                             const Conditions& conditions = {});

}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::ecrire_vente;
using detail::historique_ventes;
using detail::tarif_panier;
using detail::total_panier;
using detail::vente_par_cle;
using detail::ventes_du_jour;

}  // namespace sales
