#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// The store's customers and their ledger, on the caller's scope. The rules (who may do
// what, limits, amounts) are core/clients'; here only the SQL, once for both engines.
namespace creances {

struct LigneClient {
    std::int64_t id = 0;
    std::string nom;
    std::optional<std::string> telephone;
    double plafond = 0;
    std::optional<std::string> note;
    bool actif = true;
    double solde = 0;  // the ledger's sum, kept beside the customer
    std::string cree_le;
};

struct LigneEcriture {
    std::int64_t id = 0;
    std::int64_t client_id = 0;
    std::string date;
    std::string type;
    double montant = 0;  // what the customer owes more (a charge) or less (below 0)
    std::optional<std::int64_t> sale_id;
    std::optional<std::int64_t> return_id;
    std::optional<std::string> mode;
    std::optional<std::string> reference;
    std::optional<std::int64_t> session_id;
    std::optional<std::string> auteur;
    std::optional<std::string> motif;
    std::optional<std::string> autorise_par;
};

// The customer; with `verrou`, locked to the end of the scope on an engine with row locks.
std::optional<LigneClient> client(db::Curseur& cur, std::int64_t id, bool verrou = false);

// Customers by name then id: those whose folded name or phone holds `cherche` (already
// folded; "%" and "_" are plain), only those who owe with `debiteurs`, only the active
// ones with `actifs`.
std::vector<LigneClient> clients(db::Curseur& cur, const std::string& cherche, bool debiteurs,
                                 bool actifs);

// The customer holding a phone key, another than `sauf`.
std::optional<LigneClient> client_au_telephone(db::Curseur& cur, const std::string& cle,
                                               std::int64_t sauf = 0);

std::int64_t inserer_client(db::Curseur& cur, const LigneClient& c,
                            const std::optional<std::string>& telephone_cle,
                            const std::string& recherche);
void modifier_client(db::Curseur& cur, const LigneClient& c,
                     const std::optional<std::string>& telephone_cle, const std::string& recherche);

// Moves the customer's balance by `montant`, in one conditional statement: with `actif`,
// for an active customer only; with `plafond`, only while the new balance stays within the limit;
// with `plancher`, only while it stays at or above 0 (a repayment never exceeds the debt). False
// when the row was not changed.
bool imputer(db::Curseur& cur, std::int64_t client_id, double montant, bool actif, bool plafond,
             bool plancher);

// A ledger row; returns its id.
std::int64_t inserer_ecriture(db::Curseur& cur, const LigneEcriture& e);

// The customer's rows dated within [debut, fin) (empty bounds: open), in date then id order.
std::vector<LigneEcriture> ecritures(db::Curseur& cur, std::int64_t client_id,
                                     const std::string& debut = "", const std::string& fin = "");

// Every customer's rows dated within [debut, fin), in date then id order.
std::vector<LigneEcriture> ecritures_entre(db::Curseur& cur, const std::string& debut,
                                           const std::string& fin);

// The sum of the customer's rows dated before `date` (all of them for an empty date).
double somme_avant(db::Curseur& cur, std::int64_t client_id, const std::string& date);

// Rows of every customer dated within [debut, fin) of one kind, by mode: the money taken
// in repayments, for the reports and the drawer; `session_id` narrows it to one drawer.
struct ParMode {
    std::string mode;
    std::int64_t nb = 0;
    double montant = 0;  // as received: positive
};
std::vector<ParMode> reglements_par_mode(db::Curseur& cur, const std::string& debut,
                                         const std::string& fin,
                                         std::optional<std::int64_t> session_id = std::nullopt);

// Charges of credit sales dated within [debut, fin), net of refunds to the account.
double ventes_a_credit(db::Curseur& cur, const std::string& debut, const std::string& fin);

// The modes that sales were ever put on account in, as their charges recorded them.
std::vector<std::string> modes_des_ventes_a_credit(db::Curseur& cur);

// The sum of the customer's rows up to the row `ecriture_id` included.
double somme_jusqua(db::Curseur& cur, std::int64_t client_id, std::int64_t ecriture_id);

std::optional<LigneEcriture> ecriture(db::Curseur& cur, std::int64_t id);

// The customer a sale was put on account of, when it was.
std::optional<std::int64_t> client_de_vente(db::Curseur& cur, std::int64_t sale_id);

// Puts a sale on the customer's account.
void rattacher_vente(db::Curseur& cur, std::int64_t sale_id, std::int64_t client_id);

// Turns the customer on or off, nothing else of the row changed.
void activer(db::Curseur& cur, std::int64_t client_id, bool actif);

// The customer of a sale and the charge it put on account, when it did.
std::optional<LigneEcriture> charge_de_vente(db::Curseur& cur, std::int64_t sale_id);

}  // namespace creances
