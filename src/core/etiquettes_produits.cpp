#include "core/etiquettes_produits.h"

#include <filesystem>
#include <system_error>

#include "core/qr_generator.h"

namespace etiquettes_produits {

void assurer_qr(models::Produit& p) {
    std::error_code ec;
    if (p.qr_path && !p.qr_path->empty() && std::filesystem::exists(*p.qr_path, ec))
        return;
    std::string chemin = qr_generator::generer_qr(p.sku);
    models::maj_qr_path(p.id, chemin);
    p.qr_path = chemin;
}

void faire_code_barres(models::Produit& p) {
    p.barcode_path = qr_generator::generer_code_barres(p.sku, p.code_barres);
}

std::string planche(std::vector<models::Produit> produits, const std::string& format,
                    std::int64_t copies) {
    if (format == "barcode") {
        for (auto& p : produits)
            faire_code_barres(p);
        return qr_generator::generer_planche_etiquettes_1d(produits, copies);
    }
    for (auto& p : produits)
        assurer_qr(p);
    return qr_generator::generer_planche_etiquettes(produits, copies);
}

}  // namespace etiquettes_produits
