#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/db.h"

// Sales, their lines and payments, and the payment modes, on the caller's scope. The rules
// (stock checks, discounts, how a payment splits, rounding) are core's; here only the SQL.
namespace db::ventes {

struct Vente {
    std::int64_t id = 0;
    std::string date;
    double total = 0;
    std::optional<std::string> mode_paiement;
    std::optional<std::string> vendeur;
    double remise_ticket = 0;
    bool gros = false;
    std::optional<std::string> remise_autorisee_par;
    std::string caisse;
    std::optional<double> montant_recu;
    std::optional<double> monnaie_rendue;
    std::optional<std::string> cle;  // the till's key: a retried sale is found by it
};

std::optional<Vente> vente(Curseur& cur, std::int64_t id);

// The sale recorded under a till's key: its id and total.
std::optional<std::pair<std::int64_t, double>> par_cle(Curseur& cur, const std::string& cle);

// Newest first, at most `limite`.
std::vector<Vente> dernieres(Curseur& cur, std::int64_t limite);

// The highest sale id, none in an empty store.
std::optional<std::int64_t> derniere_id(Curseur& cur);

// Sales dated within [debut, fin): how many, their total, and what returns dated within
// the same range refunded.
struct Periode {
    std::int64_t nombre = 0;
    double somme = 0;
    double rembourse = 0;
};
Periode periode(Curseur& cur, const std::string& debut, const std::string& fin);

// A product as a sale reads it, while it is in the catalogue.
struct ProduitVendable {
    std::string nom;
    std::int64_t quantite = 0;
    double prix_achat = 0;
    double prix_vente = 0;
};
std::optional<ProduitVendable> produit_vendable(Curseur& cur, std::int64_t product_id);

// A new sale's row; returns its id. `v.id`, `montant_recu` and `monnaie_rendue` are ignored.
std::int64_t inserer(Curseur& cur, const Vente& v);

// Takes each product's units out, in the map's (id) order, only while enough remains;
// stops at the first product short of it and returns its id.
std::optional<std::int64_t> retirer_stock(Curseur& cur,
                                          const std::map<std::int64_t, std::int64_t>& demande);

struct LigneVente {
    std::int64_t id = 0;
    std::int64_t sale_id = 0;
    std::int64_t product_id = 0;
    std::int64_t quantite = 0;
    double prix_unitaire = 0;
    double cout_unitaire = 0;
    double sous_total = 0;
    std::optional<double> prix_catalogue;
    double remise = 0;
    double remise_ticket = 0;
    std::string nom;  // the product's, read back only
    std::string sku;
};

// The sale's lines, each with its stock movement out (`motif`, dated `date`).
void inserer_lignes(Curseur& cur, std::int64_t sale_id, const std::vector<LigneVente>& lignes,
                    const std::string& motif, const std::string& date);

// The sale's lines with their product's name and SKU, in id order.
std::vector<LigneVente> lignes(Curseur& cur, std::int64_t sale_id);

struct Paiement {
    std::string mode;
    double montant = 0;
    std::optional<std::string> reference;
};

// What the customer handed over, the change and the drawer, then the payments.
void encaisser(Curseur& cur, std::int64_t sale_id, std::optional<double> montant_recu,
               std::optional<double> monnaie_rendue, std::optional<std::int64_t> session_id,
               const std::vector<Paiement>& paiements, const std::string& caisse);

// The sale's payments in their order.
std::vector<Paiement> paiements(Curseur& cur, std::int64_t sale_id);

struct Mode {
    std::int64_t id = 0;  // 0 for one not stored yet
    std::string nom;
    bool actif = true;
    bool reference_requise = false;
    bool credit = false;
};

// Every mode in the till's order.
std::vector<Mode> modes(Curseur& cur);

// Stores the list as the till's order: known ids updated, id 0 added. Names may be swapped
// among the modes; `credit` is not written.
void enregistrer_modes(Curseur& cur, const std::vector<Mode>& modes);

}  // namespace db::ventes
