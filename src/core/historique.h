#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/auth.h"

// Finding any past sale: by days, number, amount, product, payment mode or reference,
// customer, cashier and till, newest first, read by pages.
namespace historique {

// Every criterion left empty matches every sale.
struct FiltreVentes {
    std::optional<std::string> date_debut;  // day keys, both inclusive
    std::optional<std::string> date_fin;
    std::optional<std::int64_t> numero;  // the sale's number
    std::optional<double> montant;       // the total, as shown once rounded
    std::string produit;                 // part of a sold product's name, SKU, brand or code
    std::string mode;                    // a payment mode the sale used
    std::string reference;               // part of a payment's reference, any case
    std::string client;  // part of the customer's name or phone (the customers' folded search)
    std::string vendeur;
    std::string caisse;
    bool operator==(const FiltreVentes&) const = default;
};

struct VenteTrouvee {
    std::int64_t id = 0;
    std::string date;
    double total = 0;
    std::string mode_paiement;
    std::optional<std::string> vendeur;
    std::optional<std::string> caisse;  // the till that recorded it
};

// The search form as typed. Dates as people write them ("JJ/MM/AAAA" or "AAAA-MM-JJ"), a
// number with or without "VENTE-", an amount as typed; blanks mean any.
struct SaisieFiltre {
    std::string du, au, numero, montant, produit, mode, reference, vendeur, caisse, client;
};
// Throws ErreurMetier naming the field: "Date de début invalide : « 31/02/2026 »
// (JJ/MM/AAAA).", "N° de vente invalide : « abc ».", "Montant : montant invalide.", and
// "La date de début est après la date de fin.".
FiltreVentes lire_filtre(const SaisieFiltre& s);

// What `qui` may search: an administrator anything; anyone else their own sales of today.
FiltreVentes pour(const FiltreVentes& filtre, const auth::Utilisateur& qui);

std::int64_t compter_ventes(const FiltreVentes& filtre);
// Rows `debut` to `debut + nombre - 1` of the filter's sales, newest first (ties by number).
std::vector<VenteTrouvee> page_ventes(const FiltreVentes& filtre, std::int64_t debut,
                                      std::int64_t nombre);

// The receipt of a sale as a WhatsApp link for the customer's number: the shop, the sale's
// number and date, its lines and total, percent-encoded after "https://wa.me/{numéro}?text=".
// The number keeps its digits only (spaces, dots, dashes, brackets and a leading "+" or
// "00" dropped) and must hold 8 to 15 of them; otherwise, or for an unknown sale, throws
// ErreurMetier.
std::string lien_whatsapp(std::int64_t sale_id, const std::string& numero);

// The rows a history table shows, read by pages as the view needs them; a few pages are
// kept.
class FenetreVentes {
public:
    explicit FenetreVentes(std::int64_t taille_page = 100, std::size_t pages_gardees = 8);

    void recharger(const FiltreVentes& filtre);
    const FiltreVentes& filtre() const { return m_filtre; }
    std::int64_t nombre() const { return m_nombre; }
    // Brings in the pages of rows `premiere` to `derniere` (throws what the store throws).
    void lire(std::int64_t premiere, std::int64_t derniere);
    // A row among the pages read; none otherwise. Never reads.
    const VenteTrouvee* lu(std::int64_t ligne) const;
    std::int64_t lectures() const { return m_lectures; }

private:
    FiltreVentes m_filtre;
    std::int64_t m_taille_page;
    std::size_t m_pages_gardees;
    std::int64_t m_nombre = 0;
    std::int64_t m_lectures = 0;
    std::map<std::int64_t, std::vector<VenteTrouvee>> m_pages;
    std::vector<std::int64_t> m_ordre;  // page numbers, oldest read first
};

}  // namespace historique
