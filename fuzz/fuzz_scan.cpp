// What the scanner or the keyboard types at the checkout: a sale reference ("VENTE-n"), a
// number of units and a code ("3*CODE"), and the keys of the payments panel in any order.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "core/panier.h"
#include "core/reglement.h"

namespace {

// The panel driven by the bytes: each one a key, the text around it what is typed.
void regler(double total, const std::string& texte) {
    const std::vector<paiements::ModePaiement> modes = {
        {1, "Espèces", true, false}, {2, "Mobile Money", true, true}, {3, "Carte", true, false}};
    paiements::Reglement r(total, modes);
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto octet = static_cast<unsigned char>(texte[i]);
        const std::string suite = texte.substr(i + 1, octet % 13);
        const bool sense = std::isfinite(r.total()) && r.total() >= 0 && r.total() <= 1e12;
        std::vector<paiements::Paiement> accepte;
        try {
            switch (octet % 7) {
                case 0:
                    r.choisir_mode(modes[(octet / 7) % modes.size()].nom);
                    break;
                case 1:
                    r.taper_montant(suite);
                    break;
                case 2:
                    r.taper_reference(suite);
                    break;
                case 3:
                    r.entrer();
                    break;
                case 4:
                    r.retirer(octet / 7);
                    break;
                case 5:
                    r.changer_total(std::ldexp(static_cast<double>(octet), octet % 5 * 4));
                    break;
                default:
                    accepte = r.encaisser();
                    break;
            }
        } catch (const ErreurMetier&) {
        }
        // What F2 accepts, the store's own rules accept too: it pays the total.
        if (sense && !accepte.empty()) {
            try {
                (void)paiements::repartir(r.total(), accepte, modes);
            } catch (const ErreurMetier&) {
                std::abort();
            }
        }
        (void)r.annonce_monnaie();
        if (sense && (r.reste() < 0 || r.monnaie() < 0))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    const auto ref = panier::lire_reference(texte);
    if (ref.sale_id && !ref.est_reference)
        std::abort();
    if (const auto m = panier::lire_multiple(texte)) {
        if (m->quantite < 1 || m->quantite > 9999 || m->code.empty())
            std::abort();
    }
    double total = 0;
    if (taille >= sizeof total)
        std::memcpy(&total, data, sizeof total);
    config::DEVISE = "FCFA";
    regler(total, texte);
    return 0;
}
