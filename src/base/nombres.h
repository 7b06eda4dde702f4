#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers typed by people into any field of the program, and amounts written back into
// an entry for editing.
namespace config {

inline constexpr double MONTANT_MAX = 1e12;  // the largest price or amount accepted
inline constexpr double QUANTITE_MAX = 1e6;  // the largest quantity accepted

// Reads a number as people type it: blanks around, an optional sign, a comma or a point
// as decimal mark, spaces (also non-breaking ones) between groups of three digits
// ("15 000", "1 500,50", "-3", "0.5"). `champ` names the field in the message; the value
// must lie within [min, max] and, when `entier`, be a whole number ("5,0" is 5). Any
// other text, an empty one included, throws ErreurMetier: "{champ} : montant invalide."
// for an amount; "{champ} : nombre entier attendu." or "{champ} : valeur hors limites
// ({min} à {max})." for a whole number. Depends on nothing but its arguments.
// With `decimales` >= 0, an amount with more significant decimals than that is refused:
// "{champ} : un montant en {devise} s'écrit sans décimales." (or "avec au plus {n}
// décimales"), `devise` naming the currency.
double lire_nombre(std::string_view texte, std::string_view champ, double min, double max,
                   bool entier = false, int decimales = -1, std::string_view devise = "");

// An amount typed by people in the shop's currency: lire_nombre with the shop's DECIMALES
// and DEVISE, between `min` and `max`.
double lire_montant(std::string_view texte, std::string_view champ, double min = 0,
                    double max = MONTANT_MAX);

// An amount as the shop writes it in an entry, reading back to the same number through
// lire_nombre: "15 000", "15 000,50", "12,345", "-1 500"; never an exponent, never
// rounded. A fraction has at least two digits, and at least `decimales` (the shop's
// DECIMALES) are written: 15000 with 2 gives "15 000,00".
std::string format_saisie(double valeur, std::int64_t decimales = 0);

}  // namespace config
