/*
 * Tests poste::lire, which reads key=value settings files, and poste::choisir_base, which picks
 * the database address from the command option, then the environment variable, then the file's
 * "base" key, recording where the address came from. It also tests config::charger, which uses
 * that choice to set either a server address in BASE or a file path in DB_PATH. The requested
 * address lives in global config, so it is reset right after use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/poste.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;

TEST(Poste, LeFichierDonneSesClesEtSesValeurs) {
    test::MaisonTemp maison;
    const fs::path f = maison.chemin() / "essai.conf";
    // The expected map shows the parsing rules. Comment and blank lines are skipped, keys and
    // values are trimmed, a line without "=" or with an empty key is dropped, an empty value is
    // kept, and a repeated key takes its last value.
    std::ofstream(f) << "# ce poste\n"
                        "  base = postgresql://kim@caisse/boutique  \n"
                        "\n"
                        "caisse=Comptoir 2\n"
                        "sans egal\n"
                        "=valeur sans cle\n"
                        "vide=\n"
                        "caisse = Comptoir 3\n";
    EXPECT_EQ(
        poste::lire(f),
        (std::map<std::string, std::string>{
            {"base", "postgresql://kim@caisse/boutique"}, {"caisse", "Comptoir 3"}, {"vide", ""}}));
    EXPECT_TRUE(poste::lire(maison.chemin() / "absent.conf").empty());
}

TEST(Poste, LaBaseVientDeLOptionPuisDeLaVariablePuisDuFichier) {
    test::MaisonTemp maison;
    const fs::path avec = maison.chemin() / "avec.conf";
    const fs::path sans = maison.chemin() / "sans.conf";
    std::ofstream(avec) << "base=postgresql://fichier/b\n";
    std::ofstream(sans) << "caisse=1\nbase=  \n";
    struct Cas {
        std::optional<std::string> option;
        const char* variable;
        fs::path fichier;
        std::string adresse, origine;
    };
    // A blank option and an empty variable both fall through to the next source. A blank "base" in
    // the file, or a missing file, gives an empty address with an empty origin.
    const std::vector<Cas> cas = {
        {"postgresql://option/b", "postgresql://variable/b", avec, "postgresql://option/b",
         "l'option --base"},
        {"  ", "postgresql://variable/b", avec, "postgresql://variable/b",
         "la variable VIMARDA_BASE"},
        {std::nullopt, "", avec, "postgresql://fichier/b", "la clé « base » de " + avec.string()},
        {std::nullopt, nullptr, sans, "", ""},
        {std::nullopt, nullptr, maison.chemin() / "absent.conf", "", ""},
    };
    for (const Cas& c : cas) {
        const poste::ChoixBase choix = poste::choisir_base(c.option, c.variable, c.fichier);
        EXPECT_EQ(choix.adresse, c.adresse) << c.adresse;
        EXPECT_EQ(choix.origine, c.origine) << c.adresse;
    }
}

TEST(Poste, LeChargementPrendUnServeurOuUnFichier) {
    test::MaisonTemp maison;
    const fs::path home = maison.chemin();
    std::ofstream(home / "poste.conf") << "base=postgresql://kim@caisse/boutique\n";
    config::charger(home);
    // A server address from poste.conf goes to BASE, while DB_PATH stays on the default file under
    // data.
    EXPECT_EQ(config::BASE, "postgresql://kim@caisse/boutique");
    EXPECT_EQ(config::DB_PATH, home / "data" / "stock.db");

    // A requested path that is not a server address wins over the file, clears BASE and becomes
    // DB_PATH.
    config::BASE_DEMANDEE = (home / "autre.db").string();
    config::charger(home);
    // The request is cleared at once so later loads in this test and in others see no option.
    config::BASE_DEMANDEE.reset();
    EXPECT_EQ(config::BASE, "");
    EXPECT_EQ(config::DB_PATH, home / "autre.db");
    EXPECT_EQ(config::BASE_ORIGINE, "l'option --base");

    fs::remove(home / "poste.conf");
    config::charger(home);
    EXPECT_EQ(config::BASE, "");
    EXPECT_EQ(config::DB_PATH, home / "data" / "stock.db");
}

}  // namespace
