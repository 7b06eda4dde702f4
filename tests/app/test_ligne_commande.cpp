/*
 * Runs the command-line parser `analyser` on argument lists and `VIMARDA_HOME` values, then checks
 * either the resulting `Options` fields or a fragment of its error message. The tests then cover
 * the backup, restore and transfer options and the pairs that conflict. They check the help and
 * version texts. Last, every entry of `OPTIONS` must be named both in the manual page and in the
 * README's command-line section, so adding an option means documenting it in both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/ligne_commande.h"
#include "support/dossiers.h"
#include "support/maison.h"

namespace {

using app::ligne_commande::analyser;
using app::ligne_commande::Options;

// One table row: `vimarda_home` nullptr means the variable is unset, while "" means set but empty.
// Trailing fields may be left out, so flags default to false and `erreur` to "", meaning success
// is expected.
struct Cas {
    const char* nom;
    std::vector<std::string_view> arguments;
    const char* vimarda_home;
    // Expected
    std::optional<std::string> home;
    bool aide = false;
    bool version = false;
    bool demo = false;
    const char* erreur = "";  // a part of the message, or empty for none
};

// Rows pin down subtle rules: "--home=/c" after "--home /a" wins, and a value is taken as written
// even when it looks like an option, so "--home --demo" gives home "--demo" with demo false. Names
// must match whole, so "--hom" is refused rather than read as a prefix, and a switch given "=oui"
// is an error.
TEST(LigneCommande, LitChaqueFormeDArguments) {
    const std::vector<Cas> cas = {
        {"rien", {}, nullptr, std::nullopt},
        {"version", {"--version"}, nullptr, std::nullopt, false, true},
        {"version courte", {"-V"}, nullptr, std::nullopt, false, true},
        {"aide", {"--help"}, nullptr, std::nullopt, true},
        {"aide courte", {"-h"}, nullptr, std::nullopt, true},
        {"home séparé", {"--home", "/srv/boutique"}, nullptr, "/srv/boutique"},
        {"home collé", {"--home=/srv/b 2"}, nullptr, "/srv/b 2"},
        {"variable seule", {}, "/var/magasin", "/var/magasin"},
        {"variable vide ignorée", {}, "", std::nullopt},
        {"--home passe devant la variable", {"--home", "/a"}, "/b", "/a"},
        {"démo dans un home", {"--demo", "--home", "/d"}, nullptr, "/d", false, false, true},
        {"le dernier --home gagne", {"--home", "/a", "--home=/c"}, nullptr, "/c"},
        {"un home qui ressemble à une option", {"--home", "--demo"}, nullptr, "--demo"},
        {"option inconnue",
         {"--inconnue"},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "option inconnue «\u00a0--inconnue\u00a0»"},
        {"option inconnue après une bonne",
         {"--version", "-x"},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "option inconnue «\u00a0-x\u00a0»"},
        {"argument en trop",
         {"fichier.db"},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "argument inattendu «\u00a0fichier.db\u00a0»"},
        {"home sans dossier",
         {"--home"},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "«\u00a0--home\u00a0» attend «\u00a0DOSSIER\u00a0»"},
        {"home vide",
         {"--home="},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "«\u00a0--home\u00a0» attend"},
        {"interrupteur avec valeur",
         {"--demo=oui"},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "ne prend pas de valeur"},
        {"préfixe d'option non reconnu",
         {"--hom", "/a"},
         nullptr,
         std::nullopt,
         false,
         false,
         false,
         "option inconnue «\u00a0--hom\u00a0»"},
    };
    // SCOPED_TRACE adds the row's name to any failure report inside this iteration.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Options o = analyser(c.arguments, c.vimarda_home);
        // A non-empty first character marks an error row; there only the fragment and the "vimarda
        // --help" hint are checked, and the other fields are not compared.
        if (*c.erreur) {
            EXPECT_NE(o.erreur.find(c.erreur), std::string::npos) << o.erreur;
            EXPECT_NE(o.erreur.find("vimarda --help"), std::string::npos) << o.erreur;
            continue;
        }
        EXPECT_EQ(o.erreur, "");
        // `o.home` is a path, so it is turned into a string to compare with the expected optional
        // string; both sides are nullopt when no home was chosen.
        EXPECT_EQ(o.home ? std::optional(o.home->string()) : std::nullopt, c.home);
        EXPECT_EQ(o.aide, c.aide);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.demo, c.demo);
    }
}

// The file options accept both the separate and the "=" form, and --restaurer combines with
// --home.
TEST(LigneCommande, SauvegarderEtRestaurer) {
    Options o = analyser({"--sauvegarder", "/cle/copie.db"}, nullptr);
    EXPECT_EQ(o.erreur, "");
    EXPECT_EQ(o.sauvegarder, std::filesystem::path("/cle/copie.db"));
    EXPECT_FALSE(o.restaurer);

    o = analyser({"--restaurer=/cle/copie.db", "--home", "/h"}, nullptr);
    EXPECT_EQ(o.erreur, "");
    EXPECT_EQ(o.restaurer, std::filesystem::path("/cle/copie.db"));
    EXPECT_EQ(o.home, std::filesystem::path("/h"));

    // Refusals: a missing value names its placeholder (FICHIER, URI), --sauvegarder with
    // --restaurer and --restaurer with --transferer-vers conflict, and --dans needs --restaurer.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> refus = {
        {{"--restaurer"}, "«\u00a0--restaurer\u00a0» attend «\u00a0FICHIER\u00a0»"},
        {{"--sauvegarder", "a.db", "--restaurer", "b.db"}, "ne vont pas ensemble"},
        {{"--transferer-vers"}, "«\u00a0--transferer-vers\u00a0» attend «\u00a0URI\u00a0»"},
        {{"--restaurer", "b.db", "--transferer-vers", "postgresql://h/b"}, "ne vont pas ensemble"},
        {{"--dans", "postgresql://h/b"}, "«\u00a0--dans\u00a0» va avec «\u00a0--restaurer\u00a0»"},
    };
    // The --dans URI is stored as a path and must come back unchanged through `string()`.
    o = analyser({"--restaurer", "m.dump", "--dans", "postgresql://caisses@h/neuve"}, nullptr);
    EXPECT_EQ(o.erreur, "");
    EXPECT_EQ(o.dans->string(), "postgresql://caisses@h/neuve");
    o = analyser({"--transferer-vers", "postgresql://caisse@192.168.1.10/boutique"}, nullptr);
    EXPECT_EQ(o.erreur, "");
    EXPECT_EQ(o.transferer_vers->string(), "postgresql://caisse@192.168.1.10/boutique");
    // The second `analyser` call only supplies the message printed when the search fails.
    for (const auto& [arguments, erreur] : refus)
        EXPECT_NE(analyser(arguments, nullptr).erreur.find(erreur), std::string::npos)
            << analyser(arguments, nullptr).erreur;
}

// Beyond each option's name and help text, the help must show the "--home DOSSIER" form, the
// environment variable and the usage heading.
TEST(LigneCommande, AideEtVersion) {
    EXPECT_EQ(app::ligne_commande::texte_version(), "Vimarda 1.0.3");
    std::string aide = app::ligne_commande::texte_aide();
    // Every option is listed, with its value's name, and the variable too.
    for (const auto& d : app::ligne_commande::OPTIONS) {
        EXPECT_NE(aide.find(std::string(d.nom)), std::string::npos) << d.nom;
        EXPECT_NE(aide.find(std::string(d.aide)), std::string::npos) << d.nom;
    }
    EXPECT_NE(aide.find("--home DOSSIER"), std::string::npos);
    EXPECT_NE(aide.find("VIMARDA_HOME"), std::string::npos);
    EXPECT_NE(aide.find("Utilisation"), std::string::npos);
}

// A user looks an option up in the manual page or in the README's command line: each
// option the program accepts is described in both.
TEST(LigneCommande, ChaqueOptionEstDocumentee) {
    // The page as man shows it: "\-" is a plain hyphen.
    const std::string page =
        std::regex_replace(test::lire_fichier(test::dossier_source() / "packaging" / "vimarda.1"),
                           std::regex(R"(\\-)"), "-");
    const std::string readme = test::lire_fichier(test::dossier_source() / "README.md");
    const auto debut = readme.find("## Command line");
    ASSERT_NE(debut, std::string::npos);
    // The section runs to the next "## " heading; when none follows, `find` gives npos, and substr
    // clamps the too-large length to the rest of the file.
    const std::string section = readme.substr(debut, readme.find("\n## ", debut + 1) - debut);
    for (const auto& d : app::ligne_commande::OPTIONS) {
        const std::string nom(d.nom);
        // A plain substring search, so a name found anywhere in the page counts.
        EXPECT_NE(page.find(nom), std::string::npos) << nom << " absent de vimarda.1";
        EXPECT_NE(section.find(nom), std::string::npos) << nom << " absent du README";
    }
}

}  // namespace
