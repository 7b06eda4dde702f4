#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"
#include "database/models.h"

// Parked tickets and their lines, on the caller's scope. The rules (labels, who may drop
// one, how a ticket comes back) are core/attente's; here only the SQL.
namespace db::attente {

struct Ticket {
    std::int64_t id = 0;
    std::string libelle;
    std::optional<std::string> vendeur;
    std::string caisse;
    std::string date;
    double total = 0;
    std::int64_t articles = 0;  // units, over every line
};

struct LigneTicket {
    std::optional<std::int64_t> product_id;  // none once the product was deleted
    std::string nom;
    std::string sku;
    std::int64_t quantite = 1;
    double prix_unitaire = 0;
};

// A new ticket with its lines, in their order; returns its id.
std::int64_t inserer(Curseur& cur, const Ticket& t, const std::vector<LigneTicket>& lignes);

// Every ticket, oldest first; their count; one of them.
std::vector<Ticket> tickets(Curseur& cur);
std::int64_t nombre(Curseur& cur);
std::optional<Ticket> ticket(Curseur& cur, std::int64_t id);

// The ticket's lines in their order.
std::vector<LigneTicket> lignes(Curseur& cur, std::int64_t id);

// Drops the ticket and its lines; false when it was gone already. The one statement that
// decides which of two tills takes a ticket.
bool supprimer(Curseur& cur, std::int64_t id);

// The product as it is now (archived ones included), or nothing once deleted.
std::optional<models::Produit> produit(Curseur& cur, std::int64_t id);

}  // namespace db::attente
