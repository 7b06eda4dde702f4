// What the scanner or the keyboard types at the checkout: a sale reference ("VENTE-n"), a
// number of units and a code ("3*CODE"), and the amount received beside any total.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config.h"
#include "core/panier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    const auto ref = panier::detail::lire_reference(texte);
    if (ref.sale_id && !ref.est_reference)
        std::abort();
    if (const auto m = panier::detail::lire_multiple(texte)) {
        if (m->quantite < 1 || m->quantite > 9999 || m->code.empty())
            std::abort();
    }
    double total = 0;
    if (taille >= sizeof total)
        std::memcpy(&total, data, sizeof total);
    config::DEVISE = "FCFA";
    (void)panier::detail::calc_monnaie(total, texte);
    (void)panier::detail::manque(total, texte);
    return 0;
}
