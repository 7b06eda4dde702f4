#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/erreurs.h"
#include "core/auth.h"
#include "core/paiements.h"
#include "core/sales.h"
#include "database/creances.h"

namespace db {
class Curseur;
}

// Customers who buy on account and the ledger of what they owe: every charge, repayment,
// refund and adjustment is a row, the balance is their sum, and it only ever moves by an
// amount inside the transaction that writes the row.
namespace clients {

// The kinds of ledger rows.
inline const std::string VENTE_A_CREDIT = "vente à crédit";
inline const std::string REMBOURSEMENT = "remboursement";
inline const std::string AJUSTEMENT = "ajustement";
inline const std::string RETOUR = "retour";

struct Client {
    std::int64_t id = 0;
    std::string nom;
    std::optional<std::string> telephone;  // as the shop wrote it
    double plafond = 0;                    // credit allowed without an administrator
    std::optional<std::string> note;
    bool actif = true;
    double solde = 0;                        // owed, rounded
    std::optional<std::string> doit_depuis;  // the date of the oldest unpaid charge
};

// What the customer form holds.
struct SaisieClient {
    std::string nom;
    std::string telephone;
    double plafond = 0;
    std::string note;
};

// Customers by name: the folded search of the catalogue over name and phone, only those
// who owe with `debiteurs`, only active ones with `actifs`.
std::vector<Client> lister_clients(const std::string& recherche = "", bool debiteurs = false,
                                   bool actifs = false);
std::optional<Client> client_par_id(std::int64_t id);

// A new customer; refused (ErreurMetier) for a blank name, a phone another customer has,
// or a limit set by someone who is not an administrator.
std::int64_t creer_client(const SaisieClient& s, const auth::Utilisateur& par);
// The same rules; the limit changes only for an administrator.
void modifier_client(std::int64_t id, const SaisieClient& s, const auth::Utilisateur& par);
// Administrators only. A customer is never deleted: the ledger keeps its rows.
void activer_client(std::int64_t id, bool actif, const auth::Utilisateur& par);

// A ledger row as the store keeps it.
using Ecriture = creances::LigneEcriture;

// The ledger over whole days (both inclusive; absent or empty: open), with the balance
// before the first day and after the last.
struct Releve {
    Client client;
    std::string debut;  // day keys as asked ("" when open)
    std::string fin;
    double solde_ouverture = 0;
    std::vector<Ecriture> ecritures;
    double solde_cloture = 0;
};
Releve releve(std::int64_t client_id, const std::optional<std::string>& debut = std::nullopt,
              const std::optional<std::string>& fin = std::nullopt);

// Every customer's rows over whole days (both inclusive; absent or empty: open), in date order.
std::vector<Ecriture> ecritures_periode(const std::optional<std::string>& debut = std::nullopt,
                                        const std::optional<std::string>& fin = std::nullopt);

// What is owed by age: repayments and credits settle the oldest charges first; each
// charge's unpaid part is aged from its date to `jour` ("YYYY-MM-DD", today when absent).
struct Anciennete {
    std::optional<std::string> doit_depuis;
    std::array<double, 4> tranches{};  // 0-30, 31-60, 61-90, over 90 days
};
inline const std::array<std::string, 4> TRANCHES = {"0-30 jours", "31-60 jours", "61-90 jours",
                                                    "Plus de 90 jours"};
Anciennete anciennete(std::int64_t client_id, const std::optional<std::string>& jour = {});

// Customers who owe, with the age of their debt, largest balance first.
struct Creance {
    Client client;
    Anciennete anciennete;
};
std::vector<Creance> creances(const std::optional<std::string>& jour = {});

// Raised when a charge would take the customer beyond the limit: an administrator may
// authorise it on the spot.
class PlafondDepasse : public ErreurMetier {
public:
    using ErreurMetier::ErreurMetier;
};

// An administrator's name and password typed at the till to let a sale go beyond a limit.
struct Autorisation {
    std::string nom_utilisateur;
    std::string mdp;
};

struct VenteACredit {
    paiements::VentePayee vente;
    double a_credit = 0;       // put on the account
    double nouveau_solde = 0;  // owed after the sale
};

// Records the sale with its payments (finaliser_vente_payee's rules) and puts the part
// paid in a credit mode on the customer's account, in one transaction. Refused with
// nothing written: no credit payment, an unknown or inactive customer, beyond the limit
// without a valid administrator's authorisation (PlafondDepasse), a wrong authorisation.
VenteACredit finaliser_vente_a_credit(const std::vector<sales::LignePanier>& panier,
                                      const std::vector<paiements::Paiement>& paiements,
                                      std::int64_t client_id,
                                      const std::optional<std::string>& vendeur = std::nullopt,
                                      const std::optional<std::int64_t>& session_id = std::nullopt,
                                      const std::optional<Autorisation>& autorisation = {},
                                      const sales::Conditions& conditions = {});

// A repayment of part or all of the debt, in a mode that is not credit, taken into the given
// drawer session or else the author's open one, where it is counted; cash is refused with no
// drawer open. Refused beyond the balance. Returns the row's id.
std::int64_t encaisser_reglement(std::int64_t client_id, double montant, const std::string& mode,
                                 const std::optional<std::string>& reference,
                                 const auth::Utilisateur& par,
                                 const std::optional<std::int64_t>& session_id = std::nullopt);

// A write-off (below 0) or a correction (above 0), administrators only, with its reason.
std::int64_t ajuster(std::int64_t client_id, double montant, const std::string& motif,
                     const auth::Utilisateur& par);

std::optional<Ecriture> ecriture_par_id(std::int64_t id);

// The credit part of a sale, for its receipt: the customer, what was put on account and the
// balance right after it. None for a sale not sold on credit.
struct CreditVente {
    Client client;
    double a_credit = 0;
    double solde_apres = 0;
};
std::optional<CreditVente> credit_de_vente(std::int64_t sale_id);
// The receipt's lines for it, `largeur_car` characters wide.
std::vector<std::string> lignes_ticket(const CreditVente& c, std::int64_t largeur_car);

// How a ledger row reads: "Vente à crédit #12", "Règlement (Espèces)", "Ajustement : …".
std::string libelle_ecriture(const Ecriture& e);

// The small receipt of a repayment in the tickets folder ("reglement_{id}.pdf"); returns
// its path.
std::string generer_recu_reglement(std::int64_t ecriture_id);
// The A4 statement in the exports folder ("releve_client_{id}_{debut}_{fin}.pdf").
std::string generer_releve_pdf(std::int64_t client_id,
                               const std::optional<std::string>& debut = std::nullopt,
                               const std::optional<std::string>& fin = std::nullopt);

// The credit mode that can take back a sale's refund: the sale's customer's, when the sale
// was put on account and that mode is still offered.
std::optional<std::string> mode_du_compte(std::int64_t sale_id);

namespace detail {
// finaliser_vente_a_credit once the authorisation is checked: `autorise_par` names the
// administrator who let the sale pass the limit.
VenteACredit vendre_a_credit(const std::vector<sales::LignePanier>& panier,
                             const std::vector<paiements::Paiement>& paiements,
                             std::int64_t client_id, const std::optional<std::string>& vendeur,
                             const std::optional<std::int64_t>& session_id,
                             const std::optional<std::string>& autorise_par,
                             const sales::Conditions& conditions = {});
// A return refunded in a credit mode, on its scope: the sale's customer owes that much less.
// Nothing for another mode; refused for a sale without customer.
void rembourser_au_compte(db::Curseur& cur, std::int64_t sale_id, std::int64_t return_id,
                          double montant, const std::string& mode,
                          const std::optional<std::string>& vendeur);
// The phone's digits, none when it has none.
std::optional<std::string> cle_telephone(const std::string& telephone);
// The ages over rows in date order.
Anciennete vieillir(const std::vector<Ecriture>& ecritures, const std::string& jour);
// Whether a mode of the list puts the sale on account.
bool mode_credit(const std::vector<paiements::ModePaiement>& modes, const std::string& nom);
// The cash repaid into drawers: within [debut, fin), or of one session.
double especes_reglements(db::Curseur& cur, const std::string& debut, const std::string& fin);
double especes_reglements_session(db::Curseur& cur, std::int64_t session_id);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::especes_reglements;
using detail::especes_reglements_session;
using detail::mode_credit;
using detail::rembourser_au_compte;
using detail::vendre_a_credit;

}  // namespace clients
