#include "core/etiquettes_produits.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/fichier.h"
#include "core/qr_generator.h"
#include "database/models_qr.h"

namespace etiquettes_produits {

namespace {

bool image_presente(const std::optional<std::string>& chemin) {
    std::error_code ec;
    // An empty file is what a crash of the machine may leave of an unflushed picture.
    return chemin && !chemin->empty() && std::filesystem::file_size(*chemin, ec) > 0 && !ec;
}

}  // namespace

void assurer_qr(models::Produit& p) {
    if (image_presente(p.qr_path))
        return;
    std::string chemin = qr_generator::generer_qr(p.sku);
    models::maj_qr_path(p.id, chemin);
    p.qr_path = chemin;
}

void faire_code_barres(models::Produit& p) {
    p.barcode_path = qr_generator::generer_code_barres(p.sku, p.code_barres);
}

std::string planche(std::vector<models::Produit> produits, const std::string& format,
                    std::int64_t copies, const progression::Rappel& rappel) {
    const bool code_barres = format == "barcode";
    const auto n = static_cast<std::int64_t>(produits.size());
    progression::Suivi images(rappel, code_barres ? "Codes-barres" : "Codes QR", n, 20);
    {
        // Pictures are made again whenever missing: flushing each one to the disk (and
        // storing each QR path in its own transaction) would cost more than making it.
        fichier::LotSansSynchro lot;
        std::vector<std::pair<std::int64_t, std::string>> nouveaux_qr;
        try {
            for (auto& p : produits) {
                if (code_barres) {
                    faire_code_barres(p);
                } else if (!image_presente(p.qr_path)) {
                    p.qr_path = qr_generator::generer_qr(p.sku);
                    nouveaux_qr.emplace_back(p.id, *p.qr_path);
                }
                images.avancer();
            }
        } catch (...) {
            // Those made by then are the products' own all the same.
            models::maj_qr_paths(nouveaux_qr);
            throw;
        }
        models::maj_qr_paths(nouveaux_qr);
    }
    if (code_barres)
        return qr_generator::generer_planche_etiquettes_1d(produits, copies, std::nullopt, rappel);
    return qr_generator::generer_planche_etiquettes(produits, copies, std::nullopt, rappel);
}

}  // namespace etiquettes_produits
