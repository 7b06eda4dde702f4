#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/paiements.h"

// The till's checkout without its widgets: the cart's total, the payments entered, the
// mode selected, the amount and reference being typed, what is left to pay and the change.
// The panel shows it and hands it the cashier's keys; every rule of the payment is here.
namespace paiements {

// A line of the panel and how it reads: plain, good news, a warning, a fault.
struct Annonce {
    enum class Ton { discret, succes, alerte, danger };
    std::string texte;
    Ton ton = Ton::discret;
    bool operator==(const Annonce&) const = default;
};

// A payment taken back because it no longer fits (the cart shrank, its mode went).
struct Retrait {
    Paiement paiement;
    std::string raison;
};

class Reglement {
public:
    // `modes`: those the till offers; `mode_defaut`: the mode each sale starts in (cash
    // when it is not offered, else the first one).
    Reglement(double total, std::vector<ModePaiement> modes,
              const std::string& mode_defaut = ESPECES);

    // The next customer: nothing entered, nothing typed, the default mode.
    void nouvelle_vente(double total = 0);
    // The cart changed: the payments that no longer fit are taken back, with why.
    std::vector<Retrait> changer_total(double total);
    // The shop's modes changed: payments in a mode no longer offered are taken back; a
    // selected mode that went is replaced by the default and F2 refuses until one is picked.
    // Until the cashier picks a mode, the sale follows a new default.
    std::vector<Retrait> changer_modes(std::vector<ModePaiement> modes,
                                       const std::string& mode_defaut);

    // The cashier's keys.
    void choisir_mode(const std::string& mode);
    void taper_montant(const std::string& texte) { m_montant = texte; }
    void taper_reference(const std::string& texte) { m_reference = texte; }
    // Enter in the amount or the reference: the typed payment is added (no amount: what is
    // left to pay) and the typing cleared. Refused (ErreurMetier) with nothing changed.
    void entrer();
    // A payment in the mode; no amount means what is left to pay. Refused (ErreurMetier)
    // with nothing changed when it breaks a rule of repartir (save the coverage).
    void ajouter(const std::string& mode, std::optional<double> montant = std::nullopt,
                 const std::optional<std::string>& reference = std::nullopt);
    void retirer(std::size_t indice);  // nothing for an index out of range

    // F2: the payments to record, the typed amount included. With nothing entered nor
    // typed, the whole total in the selected mode. Otherwise never more than what was
    // entered: short of the total, "Montant reçu insuffisant : il manque {montant}.".
    // Refused (ErreurMetier) with nothing changed.
    std::vector<Paiement> encaisser() const;

    double total() const { return m_total; }
    double reste() const;    // rounded, never below 0
    double monnaie() const;  // cash entered beyond what was left to pay
    bool couvert() const { return reste() == 0; }
    const std::string& mode() const { return m_mode; }
    const std::string& mode_defaut() const { return m_mode_defaut; }
    const std::string& montant_tape() const { return m_montant; }
    const std::string& reference_tapee() const { return m_reference; }
    bool reference_requise() const { return reference_requise(m_mode); }
    bool reference_requise(const std::string& mode) const;
    const std::vector<Paiement>& paiements() const { return m_paiements; }
    const std::vector<ModePaiement>& modes() const { return m_modes; }

    // "Reste à payer : 1 000 FCFA" or "Total couvert".
    Annonce annonce_reste() const;
    // The change as the amount is typed: "Monnaie : 500 FCFA", "Manque 500 FCFA",
    // "Montant invalide", "Dépasse le reste à payer", "Monnaie : —".
    Annonce annonce_monnaie() const;
    // What an empty amount stands for, as it would be typed.
    std::string montant_propose() const;

private:
    // The typed amount; none when blank. Throws ErreurMetier when it is not an amount.
    std::optional<double> montant_lu() const;
    // The typed reference for a mode that asks for one, trimmed; none otherwise.
    std::optional<std::string> reference_lue(const std::string& mode) const;
    std::vector<Retrait> revoir();

    double m_total;
    std::vector<ModePaiement> m_modes;
    std::string m_mode_defaut;
    std::string m_mode;
    std::optional<std::string> m_mode_perdu;
    bool m_mode_choisi = false;  // picked by the cashier since the sale began
    std::string m_montant;
    std::string m_reference;
    std::vector<Paiement> m_paiements;
};

}  // namespace paiements
