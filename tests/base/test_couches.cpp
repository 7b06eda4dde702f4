#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/dossiers.h"

// Dependencies go one way: ui -> core -> (database, pdf) -> base. Linking enforces it
// for code; this reads the #include lines so that headers obey it too.
namespace {

namespace fs = std::filesystem;

std::string couche(const fs::path& relatif) {
    auto premier = relatif.begin()->string();
    if (premier == "database" || premier == "core" || premier == "pdf" || premier == "ui" ||
        premier == "app")
        return premier;
    return "base";
}

TEST(Couches, LesIncludesSuiventLeSensDesDependances) {
    const std::map<std::string, std::set<std::string>> permis = {
        {"base", {"base"}},
        {"database", {"base", "database"}},
        {"pdf", {"base", "pdf"}},
        {"core", {"base", "database", "pdf", "core"}},
        {"ui", {"base", "database", "pdf", "core", "ui"}},
        {"app", {"base", "database", "pdf", "core", "ui", "app"}},
    };
    const fs::path src = test::dossier_source() / "src";
    const std::regex projet(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::regex qt(R"re(^\s*#\s*include\s*<Q)re");
    // The engines' libraries stay inside the store: no header above it sees them, so
    // the rest of the program never depends on which engine runs.
    const std::regex moteur(R"re(^\s*#\s*include\s*[<"](SQLiteCpp/|sqlite3|libpq|postgresql/))re");
    // SQL stays in the store too: above it the program asks for facts, it writes no statement.
    const std::regex sql(
        R"re("\s*(SELECT|INSERT INTO|UPDATE [a-z_]+ SET|DELETE FROM|CREATE (TABLE|INDEX)|PRAGMA)\b)re");
    int fichiers = 0;
    for (const auto& entree : fs::recursive_directory_iterator(src)) {
        if (!entree.is_regular_file())
            continue;
        auto ext = entree.path().extension();
        if (ext != ".h" && ext != ".cpp")
            continue;
        fs::path relatif = fs::relative(entree.path(), src);
        if (relatif == "main.cpp")
            continue;
        ++fichiers;
        std::string la_couche = couche(relatif);
        std::ifstream in(entree.path());
        std::string ligne;
        while (std::getline(in, ligne)) {
            std::smatch m;
            if (std::regex_search(ligne, m, projet)) {
                fs::path inclus(m[1].str());
                if (!fs::exists(src / inclus))
                    continue;  // a header beside the file
                EXPECT_TRUE(permis.at(la_couche).count(couche(inclus)))
                    << relatif << " inclut " << inclus;
            }
            if (la_couche != "database") {
                EXPECT_FALSE(std::regex_search(ligne, moteur))
                    << relatif << " inclut une bibliothèque de base de données : " << ligne;
                EXPECT_FALSE(std::regex_search(ligne, sql))
                    << relatif << " écrit du SQL : " << ligne;
            }
            if (la_couche == "database" && relatif.extension() == ".h") {
                EXPECT_FALSE(std::regex_search(ligne, moteur))
                    << relatif << " expose une bibliothèque de base de données : " << ligne;
            }
            if (la_couche != "ui" && la_couche != "app") {
                EXPECT_FALSE(std::regex_search(ligne, qt)) << relatif << " inclut Qt : " << ligne;
            }
        }
    }
    EXPECT_GT(fichiers, 0);
}

}  // namespace
