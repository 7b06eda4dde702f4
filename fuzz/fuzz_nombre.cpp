// Numbers read from stored texts: any bytes give a number or nothing, and whatever is
// read prints back as a grouped amount.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(data), taille);
    if (auto n = config::detail::lire_nombre(texte)) {
        if (std::isnan(*n))
            std::abort();  // the grammar has no "nan"
        config::DECIMALES = static_cast<std::int64_t>(taille % 4);
        (void)config::format_nombre(*n);
    }
    (void)config::format_nombre(texte);
    return 0;
}
