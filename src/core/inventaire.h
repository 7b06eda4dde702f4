#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/auth.h"
#include "database/inventaires.h"

// Stocktakes: an administrator opens a count on the catalogue or some categories, anyone
// counts the shelf (by scanner or by typing), and an administrator validates it once:
// each variance becomes one stock movement "Inventaire #{id}".
namespace inventaire {

inline constexpr const char* EN_COURS = "en cours";
inline constexpr const char* VALIDE = "validé";
inline constexpr const char* ANNULE = "annulé";

// One row of `stock_counts`.
struct Inventaire {
    std::int64_t id = 0;
    std::string statut;     // EN_COURS, VALIDE or ANNULE
    std::string perimetre;  // "Tout le catalogue" or the categories' names
    std::string ouvert_le;
    std::string ouvert_par;
    std::optional<std::string> clos_le;
    std::optional<std::string> clos_par;
    bool non_comptes_a_zero = false;  // how a validation treated the uncounted products

    bool en_cours() const { return statut == EN_COURS; }
};

// One product of a count.
struct LigneInventaire : db::inventaires::LigneComptage {
    // Counted minus expected, signed; none for a product not counted.
    std::optional<std::int64_t> ecart() const;
    // The variance at cost, signed; 0 for a product not counted.
    double valeur_ecart() const;
};

// What a count's lines add up to. Missing figures are negative, extra ones positive.
struct Totaux {
    std::int64_t produits = 0;
    std::int64_t comptes = 0;
    std::int64_t avec_ecart = 0;
    std::int64_t manquants = 0;  // units, <= 0
    double valeur_manquants = 0;
    std::int64_t excedents = 0;  // units, >= 0
    double valeur_excedents = 0;
};
Totaux totaux(const std::vector<LigneInventaire>& lignes);

// The count open now, if any (there is at most one).
std::optional<Inventaire> inventaire_en_cours();
std::optional<Inventaire> inventaire_par_id(std::int64_t id);
// Every count, newest first.
std::vector<Inventaire> lister_inventaires();
// The count's products by category, then name.
std::vector<LigneInventaire> lignes_inventaire(std::int64_t id);

// Opens a count over the active products of the given categories (none: the whole
// catalogue). Administrators only; refused while another count is open.
Inventaire ouvrir_inventaire(const auth::Utilisateur& par,
                             const std::vector<std::int64_t>& categories = {});

// What a scan read: "{n}*{code}" or a code (SKU or maker's code), n units counted.
struct Scan {
    std::int64_t quantite = 1;
    std::string code;
};
// Nothing for a blank text.
std::optional<Scan> lire_scan(const std::string& texte);

// Adds the scanned units to the product's count (the first count takes the expected
// stock of that moment). A code no product answers to, a product outside the count's
// categories or a count no longer open throws ErreurMetier. Returns the line.
LigneInventaire compter(std::int64_t inventaire_id, const std::string& saisie,
                        const auth::Utilisateur& par);
// A typed quantity replaces the count: it is a recount of the shelf now, so it takes the
// expected stock of this moment again.
LigneInventaire fixer_compte(std::int64_t inventaire_id, std::int64_t product_id,
                             std::int64_t quantite, const auth::Utilisateur& par);

struct Validation {
    std::int64_t mouvements = 0;  // one per product with a variance
    Totaux totaux;
};
// Closes the count for good. Products not counted keep their stock, or are counted as
// zero with `non_comptes_a_zero`. Each variance is added to the stock as it is now, with
// one movement "ajustement" of its sign, motif "Inventaire #{id}". Administrators only.
Validation valider_inventaire(std::int64_t id, const auth::Utilisateur& par,
                              bool non_comptes_a_zero = false);
// Drops the count without touching any stock. Administrators only.
void annuler_inventaire(std::int64_t id, const auth::Utilisateur& par);

// "+3", "-2", "0".
std::string texte_ecart(std::int64_t ecart);

// The count's report, an A4 PDF "inventaire_{id}.pdf" in the exports folder: every line,
// the totals of missing and extra units and their value, who counted and who validated.
std::string generer_rapport_inventaire_pdf(std::int64_t id);
// A sheet to count on paper, "feuille_comptage_{id}.pdf" (or "feuille_comptage.pdf" for
// the whole catalogue without a count): products by category with their SKU, name and
// an empty box.
std::string generer_feuille_comptage_pdf(std::optional<std::int64_t> id = std::nullopt);

}  // namespace inventaire
