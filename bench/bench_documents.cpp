// Printed documents: a receipt of ten lines with its QR code; one QR image beside the
// same work through bare libqrencode and libpng (encode, draw 10 px modules with a
// 2-module border, write the PNG); an A4 sheet of 320 QR labels (ten pages).
#include <png.h>
#include <qrencode.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/qr_generator.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

// One fixed temporary home shared by every benchmark, cleared when vente() first runs and removed
// at the end of main.
const fs::path MAISON = fs::temp_directory_path() / "vimarda-bench-documents";

// A home with a database holding one sale of ten lines.
std::int64_t vente() {
    // Built once: every benchmark calls vente() first, so the home, its database and QR_DIR exist
    // before timing even when a single benchmark is selected.
    static const std::int64_t id = [] {
        fs::remove_all(MAISON);
        config::charger(MAISON);
        db::init_db();
        config::ADRESSE_BOUTIQUE = "12 rue du Marché, Dakar";
        config::TEL_BOUTIQUE = "77 000 00 00";
        std::vector<sales::LignePanier> panier;
        // Ten products; the cart line for product i sells i % 3 + 1 units (2, 3, 1, 2, ...) at
        // 1500 × i each, so i = 4 gives 2 units at 6000.
        for (int i = 1; i <= 10; ++i)
            panier.push_back({models::creer_produit("Câble USB-C tressé " + std::to_string(i),
                                                    std::nullopt, "", "", 900, 1500.0 * i, 100)
                                  .first,
                              i % 3 + 1, 1500.0 * i});
        // The first member of finaliser_vente's result is kept as the sale id that generer_ticket
        // reads.
        return sales::finaliser_vente(panier, "Espèces", std::string("alice")).first;
    }();
    return id;
}

void BM_generer_ticket(benchmark::State& state) {
    const auto id = vente();
    for (auto _ : state)
        benchmark::DoNotOptimize(ticket::generer_ticket(id));
}

void BM_generer_qr(benchmark::State& state) {
    vente();
    for (auto _ : state)
        benchmark::DoNotOptimize(qr_generator::generer_qr("ACC-0001"));
}

void BM_generer_qr_brut(benchmark::State& state) {
    vente();
    // The raw path writes into QR_DIR, which exists once vente() has run, and overwrites the same
    // file on every iteration.
    const std::string chemin = (config::QR_DIR / "ACC-0001.png").string();
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        // Version 0 lets libqrencode pick the smallest symbol that fits, at error level M in 8-bit
        // mode, case-sensitive.
        QRcode* qr = QRcode_encodeString("ACC-0001", 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        // Two border modules on each side at 10 px per module: a 21-module symbol gives (21 + 4) ×
        // 10 = 250 px.
        const int cote = (qr->width + 4) * 10;
        pixels.assign(static_cast<std::size_t>(cote) * cote, 0xFF);
        // The low bit of each data byte marks a dark module, which blacks a 10 × 10 block shifted
        // by the 2-module border: module (0, 0) starts at pixel row 20, column 20.
        for (int y = 0; y < qr->width; ++y)
            for (int x = 0; x < qr->width; ++x)
                if (qr->data[y * qr->width + x] & 1)
                    for (int dy = 0; dy < 10; ++dy)
                        std::memset(&pixels[static_cast<std::size_t>((y + 2) * 10 + dy) * cote +
                                            (x + 2) * 10],
                                    0, 10);
        QRcode_free(qr);
        // The simplified libpng API needs a zeroed struct with its version set; a row stride of 0
        // means rows packed at the image width, one grey byte per pixel.
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = static_cast<png_uint_32>(cote);
        image.format = PNG_FORMAT_GRAY;
        png_image_write_to_file(&image, chemin.c_str(), 0, pixels.data(), 0, nullptr);
    }
}

void BM_planche_320_qr(benchmark::State& state) {
    vente();
    // The 320 products exist only in memory, and their QR images are made once outside the timed
    // loop, so only the sheet's layout and writing are measured.
    static const std::vector<models::Produit> produits = [] {
        std::vector<models::Produit> v;
        for (int i = 1; i <= 320; ++i) {
            models::Produit p;
            p.sku = models::detail::format_sku(i);
            p.nom = "Coque silicone modèle " + std::to_string(i);
            p.prix_vente = 2500;
            p.qr_path = qr_generator::generer_qr(p.sku);
            v.push_back(p);
        }
        return v;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qr_generator::generer_planche_etiquettes(produits, 1, "bench.pdf"));
}

// Without ReportAggregatesOnly, every repetition is reported; the receipt and the sheet are shown
// in milliseconds.
BENCHMARK(BM_generer_ticket)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_generer_qr)->Repetitions(5);
BENCHMARK(BM_generer_qr_brut)->Repetitions(5);
BENCHMARK(BM_planche_320_qr)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Only the QR image has a raw floor to compare with; the receipt and the label sheet are
    // measured alone.
    int r = bench::lancer(argc, argv, {{"BM_generer_qr", "BM_generer_qr_brut"}});
    fs::remove_all(MAISON);
    return r;
}
