#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/auth.h"
#include "core/panier.h"

// Tickets put aside at the till: a customer steps away, the cart is parked in the store,
// the next customer is served, and any till takes the ticket back later. Nothing is
// reserved: prices and stock are read again when a ticket comes back.
namespace attente {

// The longest label a parked ticket takes, in characters.
inline constexpr std::size_t LIBELLE_MAX = 60;

struct LigneAttente {
    std::optional<std::int64_t> product_id;  // none once the product was deleted
    std::string nom;                         // as it was when parked
    std::string sku;
    std::int64_t quantite = 1;
    double prix_unitaire = 0;  // the price the cart showed
};

struct TicketAttente {
    std::int64_t id = 0;
    std::string libelle;  // may be empty
    std::optional<std::string> vendeur;
    std::string caisse;
    std::string date;  // local timestamp of the parking
    double total = 0;
    std::int64_t articles = 0;  // units, over every line
};

// Parks the cart under `libelle` (trimmed, at most LIBELLE_MAX characters). Refused
// (ErreurMetier) for an empty cart or a label too long. Returns the ticket's id.
std::int64_t mettre_en_attente(const panier::Panier& cart, const std::string& libelle,
                               const std::optional<std::string>& vendeur,
                               const std::string& caisse);

// Every parked ticket, oldest first.
std::vector<TicketAttente> lister_tickets();
std::int64_t nombre_tickets();

// A ticket taken back: what goes into the cart, read again from the catalogue, and what
// changed since it was parked, one sentence per line.
struct Reprise {
    TicketAttente ticket;
    std::vector<panier::EntreePanier> entrees;
    std::vector<std::string> notes;
};

// Takes the ticket off the store and hands back its cart. Two tills may try the same one:
// exactly one gets it, the other is refused (ErreurMetier) with nothing changed.
Reprise reprendre(std::int64_t ticket_id);

// An administrator's clean-up: the ticket is dropped. Refused (ErreurMetier) for another
// role or a ticket already gone.
void supprimer_ticket(std::int64_t ticket_id, const auth::Utilisateur& par);

// "à l'instant", "il y a 5 min", "il y a 2 h 05", "il y a 3 j": how long ago `date` was.
std::string age(const std::string& date, const std::string& maintenant);

// One line naming a ticket for a question: "« Moussa » — awa, Caisse 1, 6 500 FCFA,
// il y a 12 min" ("Sans libellé (3 article(s))" for a ticket without label).
std::string decrire(const TicketAttente& t, const std::string& maintenant);

namespace detail {
// The cart of a parked ticket against the products as they are now (none: deleted):
// products gone, archived or out of stock leave the cart, quantities are lowered to the
// stock, and each change is said.
Reprise relire(const std::vector<LigneAttente>& lignes,
               const std::vector<std::optional<models::Produit>>& actuels);
}  // namespace detail

}  // namespace attente
