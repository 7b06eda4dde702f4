// What the scanner or the keyboard types at the checkout: a sale reference ("VENTE-n"),
// and the amount received beside any total.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config.h"
#include "ui/panier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    const auto ref = ui::detail::lire_reference(texte);
    if (ref.sale_id && !ref.est_reference)
        std::abort();
    double total = 0;
    if (taille >= sizeof total)
        std::memcpy(&total, data, sizeof total);
    config::DEVISE = "FCFA";
    (void)ui::detail::calc_monnaie(total, texte);
    return 0;
}
