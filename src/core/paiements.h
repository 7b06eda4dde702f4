#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sales.h"

namespace db {
class Curseur;
}

// How sales are paid: the shop's list of payment modes, and a sale settled by one or more
// payments recorded in the sale's own transaction.
namespace paiements {

// The cash mode: it always exists, keeps its name, and alone may exceed what is left to
// pay (the excess is the change).
inline const std::string ESPECES = "Espèces";
// The sale's mode_paiement when it was paid by several modes.
inline const std::string MIXTE = "Mixte";

struct ModePaiement {
    std::int64_t id = 0;  // 0 for a mode not stored yet
    std::string nom;
    bool actif = true;
    bool reference_requise = false;  // the checkout asks for the transaction reference
    bool credit = false;             // puts the sale on a customer's account
    bool especes() const { return nom == ESPECES; }
};

// Every mode in the till's order (or only the active ones).
std::vector<ModePaiement> lister_modes(bool actifs_seulement = false);

// Stores the whole list in its order: modes with id 0 are added, the others renamed or
// switched as given. Refused (ErreurMetier) before any write: a blank or repeated name
// (case and accents ignored), "Mixte", a stored mode left out of the list, "Espèces"
// renamed or missing, no active mode.
void enregistrer_modes(const std::vector<ModePaiement>& modes);

// The single edits of the settings screen, each through enregistrer_modes.
std::int64_t ajouter_mode(const std::string& nom, bool reference_requise = false);
void renommer_mode(std::int64_t id, const std::string& nom);
void activer_mode(std::int64_t id, bool actif);
void exiger_reference(std::int64_t id, bool requise);
// One place up (sens < 0) or down (sens > 0); nothing at either end.
void deplacer_mode(std::int64_t id, int sens);

// The mode each sale starts in: the one the shop chose while it is active, else "Espèces".
std::string mode_par_defaut();
// The shop's choice, by id; refused (ErreurMetier) for a mode that is unknown or inactive.
void definir_mode_par_defaut(std::int64_t id);

// One payment: typed at the checkout, or as stored.
struct Paiement {
    std::string mode;
    double montant = 0;
    std::optional<std::string> reference{};  // none unless the mode asks for one
};

// What a sale stores about its payment once the rules have passed.
struct Encaissement {
    std::vector<Paiement> paiements;       // cash net of the change: they add up to the total
    std::string mode_paiement;             // the one mode, or "Mixte"
    std::optional<double> montant_recu;    // cash handed over; none without cash
    std::optional<double> monnaie_rendue;  // change given; none without cash
};

// The rules, without the store: at least one payment; known, active modes; positive
// amounts; a reference where the mode requires one; no mode but cash beyond what is left
// to pay; the total covered. Amounts compare after rounding to DECIMALES.
Encaissement repartir(double total, const std::vector<Paiement>& saisis,
                      const std::vector<ModePaiement>& modes);

struct VentePayee {
    std::int64_t id = 0;
    double total = 0;    // unrounded, as stored
    double monnaie = 0;  // change to give
    // Found under the sale's key: recorded by an earlier try, nothing written this time.
    bool deja_enregistree = false;
};

// Records the sale as finaliser_vente does and its payments, received cash and change,
// in one transaction, attached to the open drawer session when one is given. Every check
// (cart, stock, payments, session) comes before the first write. A payment in a credit
// mode is refused here: such a sale names its customer (clients::finaliser_vente_a_credit).
VentePayee finaliser_vente_payee(const std::vector<sales::LignePanier>& panier,
                                 const std::vector<Paiement>& paiements,
                                 const std::optional<std::string>& vendeur = std::nullopt,
                                 const std::optional<std::int64_t>& session_id = std::nullopt,
                                 const sales::Conditions& conditions = {});

struct PaiementsVente {
    std::vector<Paiement> paiements;
    std::optional<double> montant_recu;
    std::optional<double> monnaie_rendue;
};

// A sale's payments in recording order; a sale of an older release reads as one payment
// of its stored mode for its whole total. Empty when no sale has the id.
PaiementsVente paiements_vente(std::int64_t sale_id);

// The receipt's payment block: one line per payment ("Mobile Money (réf. 7F3K)", the
// amount at the right margin), then "Reçu" and "Monnaie" when cash was handed over.
std::vector<std::string> lignes_ticket(const PaiementsVente& p, std::int64_t largeur_car);

namespace detail {
// repartir's rules; without `complet`, payments that do not cover the total yet pass.
Encaissement regler(double total, const std::vector<Paiement>& saisis,
                    const std::vector<ModePaiement>& modes, bool complet);
// finaliser_vente_payee's checks and writes on the caller's scope, credit modes allowed;
// `e` receives what the rules made of the payments.
VentePayee ecrire_vente_payee(db::Curseur& cur, const std::vector<sales::LignePanier>& panier,
                              const std::vector<Paiement>& paiements,
                              const std::optional<std::string>& vendeur,
                              const std::optional<std::int64_t>& session_id, Encaissement& e,
                              const sales::Conditions& conditions = {});
// The stored modes in order, on the caller's scope.
std::vector<ModePaiement> lire_modes(db::Curseur& cur);
// An amount rounded to DECIMALES, ties to even.
double arrondi(double montant);
// A label and an amount on one line of exactly largeur_car characters: the label cut
// (with "…") or padded, one space, the amount at the right margin.
std::string ligne_montant(const std::string& libelle, double montant, std::int64_t largeur_car);
// The same with the right part given as text.
std::string ligne_texte(const std::string& libelle, const std::string& droite,
                        std::int64_t largeur_car);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::arrondi;
using detail::ecrire_vente_payee;
using detail::ligne_montant;
using detail::ligne_texte;
using detail::lire_modes;

}  // namespace paiements
