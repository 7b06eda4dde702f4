#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers typed in the screens' entries, and stored numbers written back into entries.
// The decimal mark is always the point: a comma is refused, whatever the locale.
namespace ui::nombres {

// A whole number read from an entry, or why it could not be read (a French sentence).
struct Entier {
    std::optional<std::int64_t> valeur;
    std::string raison;
};

// Decimal digits with an optional sign and blanks around; nothing else. An empty text
// is unreadable too: callers decide what it stands for.
Entier lire_entier(std::string_view texte);

// A decimal number: optional sign, digits with an optional fraction after '.', optional
// exponent, blanks around. Not a finite number (1e999): nothing.
std::optional<double> lire_decimal(std::string_view texte);

// The shortest text that reads back to the same number, with at least one digit after
// the point: 1500.0, 12.5, 0.0, 1e+16, 1e-05.
std::string ecrire_decimal(double valeur);

}  // namespace ui::nombres
