#include "core/qr_generator.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <fstream>
#include <memory>

#include <type_traits>

#include "base/config.h"
#include "base/erreurs.h"
#include "pdf/fichier.h"
#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
namespace qg = qr_generator;

int fichiers_dans(const fs::path& dossier) {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dossier))
        ++n;
    return n;
}

// A QR picture of version v is (4v + 17 + 4) modules of 10 px, its border white.
void verifier_qr(const fs::path& png, const std::string& contenu) {
    EXPECT_EQ(test::decoder_codes(png), std::vector<std::string>{"QR-Code:" + contenu});
    auto img = test::lire_gris(png);
    ASSERT_EQ(img.largeur, img.hauteur);
    ASSERT_EQ(img.largeur % 10, 0u);
    EXPECT_EQ((img.largeur / 10 - 21) % 4, 0u) << "a whole QR version";
    for (unsigned i = 0; i < img.largeur; ++i)
        for (unsigned k = 0; k < 20; ++k) {
            ASSERT_EQ(img.at(i, k), 255);
            ASSERT_EQ(img.at(k, i), 255);
            ASSERT_EQ(img.at(i, img.hauteur - 1 - k), 255);
            ASSERT_EQ(img.at(img.largeur - 1 - k, i), 255);
        }
    EXPECT_EQ(img.at(20, 20), 0) << "finder pattern starts right after the border";
}

using Qr = test::AvecMaison;

TEST_F(Qr, ReferenceDeVenteDansLesTickets) {
    auto chemin = qg::generer_qr_vente(42);
    EXPECT_EQ(chemin, (config::TICKETS_DIR / "qr_vente_42.png").string());
    verifier_qr(chemin, "VENTE-42");
    EXPECT_EQ(test::lire_gris(chemin).largeur, 250u);
}

TEST_F(Qr, SkuEcritDeuxFoisDansUnSeulFichierVersion1) {
    auto premier = qg::generer_qr("ACC-0001");
    auto second = qg::generer_qr("ACC-0001");
    EXPECT_EQ(premier, second);
    EXPECT_EQ(premier, (config::QR_DIR / "ACC-0001.png").string());
    EXPECT_EQ(fichiers_dans(config::QR_DIR), 1);
    verifier_qr(premier, "ACC-0001");
    EXPECT_EQ(test::lire_gris(premier).largeur, 250u);
}

TEST_F(Qr, LeTexteRevientExactementEtLaVersionGrandit) {
    for (std::string sku :
         {"acc-Zz 9", "Cable-USB-C/1m", "50%", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789"}) {
        SCOPED_TRACE(sku);
        auto chemin = qg::generer_qr(sku);
        EXPECT_EQ(fs::path(chemin).parent_path(), config::QR_DIR);
        verifier_qr(chemin, sku);
    }
    EXPECT_GT(test::lire_gris(config::QR_DIR / "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789.png").largeur,
              250u);
}

TEST_F(Qr, TexteAccentueLuTelQuEcritAsciiInchange) {
    // Beyond ASCII the symbol names its character set, so the reader does not guess.
    for (std::string sku : {"Câble-É/1", "Écouteurs ß€"}) {
        SCOPED_TRACE(sku);
        verifier_qr(qg::generer_qr(sku), sku);
    }
    // A plain ASCII text gives the very symbol of a bare 8-bit encoding, module for module.
    const std::string sku = "ACC-0001";
    auto img = test::lire_gris(qg::generer_qr(sku));
    std::unique_ptr<QRcode, void (*)(QRcode*)> nu(
        QRcode_encodeString(sku.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    ASSERT_TRUE(nu);
    ASSERT_EQ(img.largeur, static_cast<unsigned>((nu->width + 4) * 10));
    for (int y = 0; y < nu->width; ++y)
        for (int x = 0; x < nu->width; ++x)
            ASSERT_EQ(img.at((x + 2) * 10 + 5, (y + 2) * 10 + 5) == 0,
                      (nu->data[y * nu->width + x] & 1) != 0)
                << x << "," << y;
}

TEST(NomImage, AucunSkuNeSortDeSonDossier) {
    EXPECT_EQ(qg::detail::nom_image("ACC-0001"), "ACC-0001.png");
    EXPECT_EQ(qg::detail::nom_image("../../x"), "..%2F..%2Fx.png");
    EXPECT_EQ(qg::detail::nom_image("A/B"), "A%2FB.png");
    EXPECT_EQ(qg::detail::nom_image("A%2FB"), "A%252FB.png");  // no clash with the one above
}

TEST_F(Qr, DossierNonInscriptibleRemonteAuxAppelants) {
    // A file where the folder should be: refused even to root.
    fs::remove_all(config::QR_DIR);
    std::ofstream(config::QR_DIR) << "";
    EXPECT_THROW(qg::generer_qr("ACC-0001"), pdf::ErreurEcriture);
}

TEST(Prix, CommeFormatPrix) {
    config::valeurs_par_defaut();
    EXPECT_EQ(qg::detail::prix(12500), "12 500 FCFA");
}

// Barcodes ---------------------------------------------------------------------------

class CodeBarres : public test::AvecMaison {
protected:
    ~CodeBarres() override { qg::detail::BIBLIOTHEQUES_ZINT = m_noms; }
    std::vector<std::string> m_noms = qg::detail::BIBLIOTHEQUES_ZINT;
};

TEST_F(CodeBarres, SymboleChoisiSelonLeCodeFabricant) {
    struct Cas {
        std::optional<std::string> code;
        std::string lu;
    } cas[] = {
        {" \t4006381333931 \n", "EAN-13:4006381333931"},
        {"400638133393", "EAN-13:4006381333931"},  // check digit appended
        {std::nullopt, "CODE-128:ACC-0001"},
        {"", "CODE-128:ACC-0001"},
        {"   ", "CODE-128:ACC-0001"},
        {"12345678", "CODE-128:ACC-0001"},
        {"40063813339", "CODE-128:ACC-0001"},
        {"40063813339310", "CODE-128:ACC-0001"},
        {"40063813339A1", "CODE-128:ACC-0001"},
        {"400638 1333931", "CODE-128:ACC-0001"},
        {"4006381333932", "CODE-128:ACC-0001"},  // wrong check digit: refused, Code 128
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code.value_or("(none)"));
        auto chemin = qg::generer_code_barres("ACC-0001", c.code);
        EXPECT_EQ(chemin, (config::BARCODE_DIR / "ACC-0001.png").string());
        EXPECT_EQ(test::decoder_codes(chemin), std::vector<std::string>{c.lu});
    }
    EXPECT_EQ(fichiers_dans(config::BARCODE_DIR), 1);
}

TEST_F(CodeBarres, UnCodeFabricantAjouteRemplaceLeMemeFichier) {
    auto avant = qg::generer_code_barres("ACC-0007");
    EXPECT_EQ(test::decoder_codes(avant), std::vector<std::string>{"CODE-128:ACC-0007"});
    auto apres = qg::generer_code_barres("ACC-0007", "4006381333931");
    EXPECT_EQ(apres, avant);
    EXPECT_EQ(test::decoder_codes(apres), std::vector<std::string>{"EAN-13:4006381333931"});
    EXPECT_EQ(fichiers_dans(config::BARCODE_DIR), 1);
}

// Rows [debut, fin) holding any ink in the picture.
std::vector<std::pair<unsigned, unsigned>> bandes_encrees(const test::ImageGrise& img) {
    std::vector<std::pair<unsigned, unsigned>> bandes;
    bool dans = false;
    for (unsigned y = 0; y < img.hauteur; ++y) {
        bool encre = false;
        for (unsigned x = 0; x < img.largeur && !encre; ++x)
            encre = img.at(x, y) < 128;
        if (encre && !dans)
            bandes.push_back({y, y});
        if (encre)
            bandes.back().second = y + 1;
        dans = encre;
    }
    return bandes;
}

TEST_F(CodeBarres, ImageAuxCotesDemandeesA300Ppp) {
    // 300 dpi: 8.0 mm = 94.5 px, 2.0 mm = 23.6 px, 3.0 mm = 35.4 px, 8 pt = 33.3 px.
    for (auto [sku, code] :
         {std::pair<std::string, std::string>{"ACC-0001", ""}, {"ACC-0002", "4006381333931"}}) {
        SCOPED_TRACE(sku);
        auto chemin = qg::generer_code_barres(sku, code);
        auto img = test::lire_gris(chemin);
        auto bandes = bandes_encrees(img);
        ASSERT_EQ(bandes.size(), 2u) << "bars, then the text line";
        EXPECT_NEAR(bandes[0].second - bandes[0].first, 94.5, 0.5);
        EXPECT_NEAR(bandes[1].first - bandes[0].second, 35.4, 0.5);
        // Digits and capitals of DejaVu Sans are 0.729 em tall: 24.3 px at 8 pt.
        EXPECT_NEAR(bandes[1].second - bandes[1].first, 24.3, 1.0);
        unsigned gauche = img.largeur, droite = 0;
        for (unsigned x = 0; x < img.largeur; ++x)
            if (img.at(x, bandes[0].first + 10) < 128)
                gauche = std::min(gauche, x), droite = x + 1;
        EXPECT_NEAR(gauche, 23.6, 0.5) << "quiet zone left";
        EXPECT_NEAR(img.largeur - droite, 23.6, 0.5) << "quiet zone right";
        auto octets = test::lire_fichier(chemin);
        auto phys = octets.find("pHYs");
        ASSERT_NE(phys, std::string::npos);
        auto u32 = [&](std::size_t p) {
            return (unsigned char)octets[p] << 24 | (unsigned char)octets[p + 1] << 16 |
                   (unsigned char)octets[p + 2] << 8 | (unsigned char)octets[p + 3];
        };
        EXPECT_EQ(u32(phys + 4), 11811u) << "300 dpi in dots per metre";
    }
}

TEST_F(CodeBarres, RendeurAbsentErreurDedieeEtRienNEstEcrit) {
    static_assert(!std::is_base_of_v<ErreurMetier, qg::ModuleCodesBarresManquant>);
    static_assert(std::is_base_of_v<std::runtime_error, qg::ModuleCodesBarresManquant>);
    qg::detail::BIBLIOTHEQUES_ZINT = {"libzint-absente.so.9"};
    for (auto code : {std::optional<std::string>{}, std::optional<std::string>{"4006381333931"}}) {
        try {
            qg::generer_code_barres("ACC-0001", code);
            ADD_FAILURE() << "no error";
        } catch (const qg::ModuleCodesBarresManquant& e) {
            EXPECT_STREQ(e.what(), "Le module 'libzint' est requis pour les codes-barres 1D.");
        }
    }
    EXPECT_EQ(fichiers_dans(config::BARCODE_DIR), 0);

    qg::detail::BIBLIOTHEQUES_ZINT = m_noms;  // back: the renderer is found again
    EXPECT_NO_THROW(qg::generer_code_barres("ACC-0001"));
}

}  // namespace
