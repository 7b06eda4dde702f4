/*
 * Checks number and price formatting driven by the global settings `config::DECIMALES` and
 * `config::DEVISE`, and that it does not depend on the process locale. It also checks that
 * `config::charger` builds the home's folder tree and restores the default settings. The tests
 * change these globals freely and rely on each `AvecMaison` test starting from the defaults, as
 * the price test's "FCFA" and zero decimals show.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>

#include "base/config.h"
#include "base/fichier.h"
#include "support/maison.h"

namespace {

using test::AvecMaison;

// When `texte` is set the string overload is called and `nombre` is ignored; an empty `nombre`
// with no text tests the empty optional.
struct CasFormat {
    int decimales;
    std::optional<double> nombre;  // a number, or nothing when `texte` is used
    const char* texte;             // a text, or nullptr
    const char* attendu;
};

class FormatNombre : public AvecMaison {};

TEST_F(FormatNombre, TableDesCas) {
    const double inf = std::numeric_limits<double>::infinity();
    const CasFormat cas[] = {
        {0, 12500, nullptr, "12 500"},
        {0, 999, nullptr, "999"},
        {0, 1000, nullptr, "1 000"},
        {0, 1234.5, nullptr, "1 234"},
        {0, 2.5, nullptr, "2"},
        {0, 3.5, nullptr, "4"},
        {0, -0.4, nullptr, "-0"},
        {0, -1234567, nullptr, "-1 234 567"},
        {0, 100000, nullptr, "100 000"},
        {2, 1234567.891, nullptr, "1 234 567.89"},
        {2, 999.995, nullptr, "1 000.00"},
        {2, 0.125, nullptr, "0.12"},
        {2, 2.675, nullptr, "2.67"},
        {2, -1234.5, nullptr, "-1 234.50"},
        {2, 12, nullptr, "12.00"},
        {2, std::nullopt, nullptr, "0.00"},
        {2, std::nullopt, "abc", "0.00"},
        {2, std::nullopt, "12,5", "0.00"},
        {0, std::nullopt, "12 500", "0"},
        {1, std::nullopt, " 12.5\t", "12.5"},
        {0, std::nullopt, "+3e3", "3 000"},
        {0, std::nullopt, "-.5", "-0"},
        {0, std::nullopt, "5.", "5"},
        {0, std::nullopt, "0x10", "0"},
        {0, std::nullopt, "inf", "0"},
        {0, std::nullopt, "nan", "0"},
        {0, std::nullopt, "1_000", "0"},
        {0, std::nullopt, "1e", "0"},
        {0, std::nullopt, "", "0"},
        {0, std::nullopt, "1e999", "0"},
        {0, inf, nullptr, "0"},
        {0, -inf, nullptr, "0"},
        {0, std::nan(""), nullptr, "0"},
    };
    for (const CasFormat& c : cas) {
        // Set on each row because formatting reads the setting at call time.
        config::DECIMALES = c.decimales;
        std::string obtenu =
            c.texte ? config::format_nombre(c.texte) : config::format_nombre(c.nombre);
        EXPECT_EQ(obtenu, c.attendu)
            << "decimales=" << c.decimales << " texte=" << (c.texte ? c.texte : "(nombre)");
    }
}

TEST_F(FormatNombre, PrixAjouteLaDeviseEtLitLesReglagesAChaqueAppel) {
    EXPECT_EQ(config::format_prix(12500), "12 500 FCFA");
    EXPECT_EQ(config::format_prix(std::nullopt), "0 FCFA");
    config::DECIMALES = 2;
    config::DEVISE = "EUR";
    EXPECT_EQ(config::format_prix(12.5), "12.50 EUR");
    EXPECT_EQ(config::format_prix(std::string("7")), "7.00 EUR");
}

// A French locale uses a comma as its decimal point, yet the output keeps "." and spaces.
// `setlocale`'s returned text may be overwritten by the next call, so it is copied before
// switching and restored at the end.
TEST_F(FormatNombre, NeDependPasDeLaLocaleDuProcessus) {
    const char* avant = std::setlocale(LC_ALL, nullptr);
    std::string sauve = avant ? avant : "C";
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "locale fr_FR.UTF-8 absente";
    config::DECIMALES = 2;
    EXPECT_EQ(config::format_nombre("1234.5"), "1 234.50");
    EXPECT_EQ(config::format_nombre(0.125), "0.12");
    std::setlocale(LC_ALL, sauve.c_str());
}

// Loading makes every folder but not the store file itself, and fills the default shop settings.
TEST_F(AvecMaison, ChargerCreeLArborescenceEtLesValeursParDefaut) {
    namespace fs = std::filesystem;
    for (const fs::path& p : {config::DATA_DIR, config::EXPORTS_DIR, config::QR_DIR,
                              config::BARCODE_DIR, config::TICKETS_DIR})
        EXPECT_TRUE(fs::is_directory(p)) << p;
    EXPECT_EQ(config::DB_PATH, maison.chemin() / "data" / "stock.db");
    EXPECT_EQ(config::TICKETS_DIR, maison.chemin() / "exports" / "tickets");
    EXPECT_EQ(config::LOGO_TICKET, maison.chemin() / "assets" / "logo_boutique.png");
    EXPECT_FALSE(fs::exists(config::DB_PATH));
    EXPECT_EQ(config::NOM_BOUTIQUE, "Ma Boutique");
    EXPECT_EQ(config::PIED_TICKET, "Merci de votre visite !");
    EXPECT_EQ(config::LARGEUR_TICKET_MM, 58);
    EXPECT_EQ(config::PREFIXE_SKU, "ACC");
    EXPECT_TRUE(config::IMPRIMER_TICKET_AUTO);
    EXPECT_TRUE(config::QR_VENTE_SUR_TICKET);
}

// A second load keeps files already in the folders but resets changed settings to their defaults.
TEST_F(AvecMaison, UnSecondChargementLaisseLesFichiersEnPlace) {
    std::ofstream(config::QR_DIR / "ACC-0001.png") << "image";
    config::NOM_BOUTIQUE = "Autre";
    config::charger(maison.chemin());
    EXPECT_EQ(test::lire_fichier(config::QR_DIR / "ACC-0001.png"), "image");
    EXPECT_EQ(config::NOM_BOUTIQUE, "Ma Boutique");
}

// A plain file named "exports" blocks the folder, so loading throws; reloading the fixture home
// then restores the globals for later tests.
TEST_F(AvecMaison, UnFichierQuiBarreUnDossierEstUneErreur) {
    auto home = maison.chemin() / "autre";
    std::filesystem::create_directories(home);
    std::ofstream(home / "exports") << "pas un dossier";
    EXPECT_THROW(config::charger(home), fichier::ErreurEcriture);
    config::charger(maison.chemin());
}

// In a development build the default home is the source tree's root, in canonical form.
TEST(ConfigHome, LaConstructionDeDeveloppementUtiliseLaRacineDesSources) {
    auto racine = config::home_par_defaut();
    EXPECT_TRUE(std::filesystem::exists(racine / "src" / "base" / "config.h")) << racine;
    EXPECT_EQ(racine, std::filesystem::canonical(racine));
}

}  // namespace
