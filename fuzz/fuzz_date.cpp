// Dates read from stored texts: any bytes give an instant in the years the clock holds,
// or nothing; the receipt's date never fails either.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/horloge.h"
#include "core/ticket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    if (auto instant = horloge::lire_iso(texte)) {
        // What was read prints back with its four-digit year.
        const std::string iso = horloge::iso(*instant);
        if (iso.size() != 19)
            std::abort();
    }
    (void)ticket::detail::date_fr(texte);
    return 0;
}
