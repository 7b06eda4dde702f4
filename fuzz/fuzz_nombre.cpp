// Numbers read from stored texts and typed by people: any bytes give a number or nothing
// (or the field's French message), what is read stays within its bounds, and an amount
// written for an entry reads back to the same number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(data), taille);
    if (auto n = config::detail::lire_nombre(texte)) {
        if (std::isnan(*n))
            std::abort();  // the grammar has no "nan"
        config::DECIMALES = static_cast<std::int64_t>(taille % 4);
        (void)config::format_nombre(*n);
    }
    (void)config::format_nombre(texte);
    try {
        const double v = config::lire_nombre(texte, "Prix", -1e12, 1e12, taille % 2 == 0);
        if (!(v >= -1e12 && v <= 1e12))
            std::abort();
        if (config::lire_nombre(config::format_saisie(v), "Prix", -1e12, 1e12) != v)
            std::abort();
    } catch (const ErreurMetier&) {
    }
    return 0;
}
