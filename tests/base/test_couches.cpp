#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/dossiers.h"

// Dependencies go one way: ui -> core -> (database, pdf) -> base. Linking enforces it
// for code; this reads the sources so that headers obey it too, and so that no module
// reaches into another's private helpers.
namespace {

namespace fs = std::filesystem;

std::string couche(const fs::path& relatif) {
    auto premier = relatif.begin()->string();
    if (premier == "database" || premier == "core" || premier == "pdf" || premier == "ui" ||
        premier == "app")
        return premier;
    return "base";
}

// The screens call core only: neither the store nor the PDF writer directly. The program's
// start (app) opens the store before any screen exists.
const std::map<std::string, std::set<std::string>> PERMIS = {
    {"base", {"base"}},
    {"database", {"base", "database"}},
    {"pdf", {"base", "pdf"}},
    {"core", {"base", "database", "pdf", "core"}},
    {"ui", {"base", "core", "ui"}},
    {"app", {"base", "database", "pdf", "core", "ui", "app"}},
};

// The namespaces a file opens, nested ones included ("namespace db::rapports {" gives both).
std::set<std::string> espaces_ouverts(const std::string& contenu) {
    static const std::regex ouverture(R"re(\bnamespace\s+([A-Za-z_][A-Za-z_0-9:]*)\s*\{)re");
    std::set<std::string> noms;
    for (std::sregex_iterator i(contenu.begin(), contenu.end(), ouverture), fin; i != fin; ++i) {
        std::stringstream parties((*i)[1].str());
        std::string nom;
        while (std::getline(parties, nom, ':')) {
            if (!nom.empty())
                noms.insert(nom);
        }
    }
    return noms;
}

// Every breach of the rules in one source file, as messages naming it. `existe` says
// whether an included path is one of the program's own headers.
template <typename Existe>
std::vector<std::string> fautes(const fs::path& relatif, const std::string& contenu,
                                Existe existe) {
    static const std::regex projet(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex qt(R"re(^\s*#\s*include\s*<Q)re");
    // The engines' libraries stay inside the store: no header above it sees them, so
    // the rest of the program never depends on which engine runs.
    static const std::regex moteur(
        R"re(^\s*#\s*include\s*[<"](SQLiteCpp/|sqlite3|libpq|postgresql/))re");
    // SQL stays in the store too: above it the program asks for facts, it writes no statement.
    static const std::regex sql(
        R"re("\s*(SELECT|INSERT INTO|UPDATE [a-z_]+ SET|DELETE FROM|CREATE (TABLE|INDEX)|PRAGMA)\b)re");
    // A module's detail helpers are its own (and its tests'): another module asks for a
    // public name.
    static const std::regex detail(R"re(\b([A-Za-z_][A-Za-z_0-9]*)::detail::)re");
    static const std::regex modeles(R"re(\bmodels::)re");

    const std::string la_couche = couche(relatif);
    const std::set<std::string> siens = espaces_ouverts(contenu);
    std::vector<std::string> trouvees;
    auto faute = [&](const std::string& quoi, const std::string& ligne) {
        trouvees.push_back(relatif.string() + " " + quoi + " : " + ligne);
    };
    std::istringstream in(contenu);
    std::string ligne;
    while (std::getline(in, ligne)) {
        std::smatch m;
        if (std::regex_search(ligne, m, projet)) {
            fs::path inclus(m[1].str());
            if (existe(inclus) && !PERMIS.at(la_couche).count(couche(inclus)))
                faute("inclut " + inclus.string(), ligne);
        }
        if (la_couche != "database") {
            if (std::regex_search(ligne, moteur))
                faute("inclut une bibliothèque de base de données", ligne);
            if (std::regex_search(ligne, sql))
                faute("écrit du SQL", ligne);
        }
        if (la_couche == "database" && relatif.extension() == ".h" &&
            std::regex_search(ligne, moteur))
            faute("expose une bibliothèque de base de données", ligne);
        if (la_couche != "ui" && la_couche != "app" && std::regex_search(ligne, qt))
            faute("inclut Qt", ligne);
        if (la_couche == "ui" && std::regex_search(ligne, modeles))
            faute("appelle le magasin sans passer par core", ligne);
        for (std::sregex_iterator i(ligne.begin(), ligne.end(), detail), fin; i != fin; ++i) {
            const std::string module = (*i)[1].str();
            if (!siens.count(module))
                faute("appelle les détails de " + module, ligne);
        }
    }
    return trouvees;
}

TEST(Couches, LesSourcesSuiventLeSensDesDependances) {
    const fs::path src = test::dossier_source() / "src";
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
        std::ifstream in(entree.path());
        std::stringstream contenu;
        contenu << in.rdbuf();
        for (const std::string& f :
             fautes(relatif, contenu.str(), [&](const fs::path& p) { return fs::exists(src / p); }))
            ADD_FAILURE() << f;
    }
    EXPECT_GT(fichiers, 0);
}

// The rules themselves, on small made-up files: a rule that never fires would let the
// tree above pass whatever it holds.
TEST(Couches, ChaqueRegleRefuseSaFaute) {
    struct Cas {
        const char* fichier;
        const char* contenu;
        const char* faute;  // a part of the one message expected; nullptr: none
    };
    const auto tout_existe = [](const fs::path&) { return true; };
    for (const Cas& c : {
             Cas{"ui/vue.cpp", "#include \"database/models.h\"\n", "inclut database/models.h"},
             Cas{"ui/vue.cpp", "#include \"pdf/document.h\"\n", "inclut pdf/document.h"},
             Cas{"ui/vue.cpp", "#include \"core/catalogue.h\"\n", nullptr},
             Cas{"ui/vue.cpp", "auto p = models::produit_par_id(1);\n", "sans passer par core"},
             Cas{"core/caisse.cpp", "#include \"ui/vue.h\"\n", "inclut ui/vue.h"},
             Cas{"database/db.cpp", "#include \"core/sales.h\"\n", "inclut core/sales.h"},
             Cas{"app/demarrage.cpp", "#include \"database/db.h\"\n", nullptr},
             Cas{"core/clients.cpp", "namespace clients {\nx = paiements::detail::arrondi(1);\n}",
                 "détails de paiements"},
             Cas{"ui/pos_view.cpp", "namespace ui {\nticket::detail::date_fr(d);\n}",
                 "détails de ticket"},
             Cas{"core/reports_pdf.cpp", "namespace reports {\nreports::detail::section(d);\n}",
                 nullptr},
             Cas{"database/rapports.cpp",
                 "namespace db::rapports {\nrapports::detail::bornes(a);\n}", nullptr},
             Cas{"core/sales.cpp", "#include <sqlite3.h>\n", "bibliothèque de base de données"},
             Cas{"database/db.h", "#include <libpq-fe.h>\n", "expose une bibliothèque"},
             Cas{"core/sales.cpp", "const char* q = \"SELECT id FROM sales\";\n", "écrit du SQL"},
             Cas{"core/sales.cpp", "#include <QString>\n", "inclut Qt"},
         }) {
        const auto trouvees = fautes(c.fichier, c.contenu, tout_existe);
        if (!c.faute) {
            EXPECT_TRUE(trouvees.empty()) << c.fichier << " : " << trouvees.front();
            continue;
        }
        ASSERT_EQ(trouvees.size(), 1u) << c.fichier << " : " << c.contenu;
        EXPECT_NE(trouvees.front().find(c.faute), std::string::npos) << trouvees.front();
    }
}

}  // namespace
