#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/auth.h"
#include "database/fournisseurs.h"
#include "database/receptions.h"

// Goods received from suppliers. An administrator fills a draft (products scanned like a
// cart, each line at its unit cost), then validates it once: every line adds its units to
// the stock with one movement "Réception #{id}" and moves the product's cost to the
// weighted average of the stock on hand and the units received. A draft changes nothing;
// a validation is whole or absent.
namespace receptions {

inline constexpr const char* BROUILLON = "brouillon";
inline constexpr const char* VALIDEE = "validée";

using Fournisseur = db::fournisseurs::Fournisseur;
using LigneReception = db::receptions::Ligne;
using AjustementCout = db::receptions::AjustementCout;

struct Reception : db::receptions::Entete {
    std::vector<LigneReception> lignes;
    bool brouillon() const { return statut == BROUILLON; }
};

// Suppliers by name (case and accents ignored).
std::vector<Fournisseur> lister_fournisseurs();
// Creates (id 0) or changes a supplier; the name is required and unique (case and accents
// ignored). Administrators only. Returns the id.
std::int64_t enregistrer_fournisseur(const Fournisseur& f, const auth::Utilisateur& par);
// Refused for a supplier named by a reception. Administrators only.
void supprimer_fournisseur(std::int64_t id, const auth::Utilisateur& par);

// What the reception screen holds: the header and the lines in the order scanned.
struct Brouillon {
    std::int64_t id = 0;  // 0: a new draft
    std::optional<std::int64_t> supplier_id;
    std::string reference_facture;
    std::vector<db::receptions::Saisie> lignes;
};
// Writes the draft (new or replacing the stored one's header and lines) and returns its
// id. Every line needs a quantity from 1 to 1 000 000 and a cost of 0 or more; a product
// may come on several lines. Administrators only; refused for a validated reception.
std::int64_t enregistrer_brouillon(const Brouillon& b, const auth::Utilisateur& par);
// Drops a draft. Administrators only.
void supprimer_brouillon(std::int64_t id, const auth::Utilisateur& par);

// Validates the draft, lines in their order (a product on several lines moves in turn).
// Refused, nothing written, without a supplier or lines, for an unknown or archived
// product, or for a reception already validated. Administrators only.
Reception valider_reception(std::int64_t id, const auth::Utilisateur& par);

std::optional<Reception> reception_par_id(std::int64_t id);
// Newest first, without their lines.
std::vector<Reception> lister_receptions(const db::receptions::Filtre& filtre = {});

// The filter of the receptions between two day keys ("YYYY-MM-DD", or "YYYY-MM"), both
// included; an absent or empty key leaves that side open.
db::receptions::Filtre periode(const std::optional<std::string>& jour_debut,
                               const std::optional<std::string>& jour_fin,
                               std::optional<std::int64_t> supplier_id = std::nullopt);

// Per supplier between two day keys (as `periode`): the validated receptions, their
// number, units and amount, the largest amount first.
struct TotalFournisseur {
    std::optional<std::int64_t> supplier_id;
    std::string fournisseur;  // "Sans fournisseur" for none
    std::int64_t receptions = 0;
    std::int64_t articles = 0;
    double montant = 0;
};
std::vector<TotalFournisseur> totaux_par_fournisseur(const std::optional<std::string>& jour_debut,
                                                     const std::optional<std::string>& jour_fin);

// True once a validated reception brought the product in: its cost is then read-only.
bool cout_suit_receptions(std::int64_t product_id);
// Sets a product's cost by hand with the reason, recorded with its author and the cost it
// replaces. A reason is required. Administrators only.
void corriger_cout(std::int64_t product_id, double nouveau, const std::string& motif,
                   const auth::Utilisateur& par);
std::vector<AjustementCout> ajustements_cout(std::int64_t product_id);

// The active products in stock at their cost, rounded to the cent.
double valeur_stock();

// "Réception #12".
std::string motif_reception(std::int64_t id);

// The reception's A4 PDF "reception_{id}.pdf" in the exports folder: supplier, invoice
// reference, who created and validated it, every line with its quantity, unit cost and
// amount, and the total.
std::string generer_bon_reception_pdf(std::int64_t id);
// The label sheet of the units received: each line's product as many times as received,
// in the label format given (the label sheets' formats). Returns the PDF's path.
std::string etiquettes_reception(std::int64_t id, const std::string& format);

// The lines of the reception screen, kept like the till's cart: a scan ("n*CODE" for n
// units) adds to its product's line, or starts one at the product's current cost; typed
// quantities and costs replace a line's. Widget-free, so that its rules are tested here.
class BonEnCours {
public:
    struct Ligne {
        std::int64_t product_id = 0;
        std::string sku;
        std::string nom;
        std::int64_t quantite = 0;
        double cout_unitaire = 0;
        std::optional<double> cout_apres;  // the product's cost once validated
        double montant() const { return static_cast<double>(quantite) * cout_unitaire; }
    };

    BonEnCours() = default;
    // The stored lines of a reception (a draft taken up again).
    explicit BonEnCours(const Reception& r);

    // Throws ErreurMetier for a blank text, a code no active product answers to, or a
    // line that would pass 1 000 000 units. Returns the line's index.
    std::size_t scanner(const std::string& saisie);
    // The units of line i (1 to 1 000 000), its unit cost (0 or more). ErreurMetier otherwise.
    void fixer_quantite(std::size_t i, std::int64_t quantite);
    void fixer_cout(std::size_t i, double cout);
    void retirer(std::size_t i);
    void vider() { m_lignes.clear(); }

    const std::vector<Ligne>& lignes() const { return m_lignes; }
    std::optional<std::size_t> ligne_du_produit(std::int64_t product_id) const;
    std::int64_t articles() const;
    // Rounded to the cent.
    double total() const;
    std::vector<db::receptions::Saisie> saisies() const;

private:
    Ligne& ligne(std::size_t i);
    std::vector<Ligne> m_lignes;
};

namespace detail {
// The weighted average cost after receiving `recu` units at `cout_unitaire` into a stock
// of `stock` units at `cout`: (max(stock, 0) x cout + recu x cout_unitaire) /
// (max(stock, 0) + recu), rounded to the cent. A stock below zero has no value to average.
double cout_moyen(std::int64_t stock, double cout, std::int64_t recu, double cout_unitaire);
// The key of the day (or month) after a day key ("2026-12-31" -> "2027-01-01", "2026-12"
// -> "2027-01"). ErreurMetier for a text that is no such key.
std::string cle_suivante(const std::string& cle);
}  // namespace detail

}  // namespace receptions
