#pragma once

#include <cstdint>

// A demo shop for trying the program and for the user guide's pictures: a catalogue of
// phone accessories in the base categories and a month of sales ending now.
namespace demo {

struct Bilan {
    std::int64_t produits = 0;
    std::int64_t ventes = 0;
    double chiffre_affaires = 0.0;  // rounded to 2 decimals
};

// Fills a prepared store (tables, base categories and accounts made) that holds no
// product and no sale yet; throws ErreurMetier otherwise, before any write. The same
// clock reading always gives the same shop. Leaves the clock as it found it.
Bilan remplir();

}  // namespace demo
