#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "base/erreurs.h"

// Limits on the numbers that reach the store, checked before anything is written: past
// them, sums overflow, stocks turn into floating-point values, and amounts become
// infinities that print as "0 FCFA" and make workbooks unreadable.
namespace bornes {

inline constexpr std::int64_t QUANTITE_MAX = 1'000'000;     // units on one line
inline constexpr double MONTANT_MAX = 1'000'000'000'000.0;  // any price or amount

// Throws ErreurMetier unless 1 <= quantite <= QUANTITE_MAX; `objet` names the line.
inline void verifier_quantite(std::int64_t quantite, const std::string& objet) {
    if (quantite < 1 || quantite > QUANTITE_MAX)
        throw ErreurMetier("Quantité invalide pour " + objet +
                           " : elle doit être comprise entre 1 et 1 000 000.");
}

// Throws ErreurMetier for a value that is not a finite number or exceeds MONTANT_MAX in
// size (or, with `positif`, is below 0); `nom` names it ("le prix de vente"). Every
// amount the core takes from outside passes here first.
inline void verifier_montant(double valeur, const std::string& nom, bool positif = false) {
    if (!std::isfinite(valeur) || std::fabs(valeur) > MONTANT_MAX)
        throw ErreurMetier("Montant invalide : " + nom +
                           " doit être un nombre d'au plus 1 000 000 000 000.");
    if (positif && valeur < 0)
        throw ErreurMetier("Montant invalide : " + nom + " ne peut pas être négatif.");
}

}  // namespace bornes
