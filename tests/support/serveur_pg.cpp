#include "support/serveur_pg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "database/pg_connexion.h"
#include "support/dossiers.h"

namespace test {

namespace {

const char* const MODELE = "vimarda_modele";

// In the server's run, a missing server skips every test of the program (outside CI,
// where it fails them): the line below is what ctest reads as a skip.
class ServeurRequis : public ::testing::Environment {
public:
    void SetUp() override {
        if (!sur_serveur() || hote_serveur())
            return;
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "CI: no private PostgreSQL server (scripts/services.d/postgresql-start.sh)";
        GTEST_SKIP() << "sans serveur PostgreSQL privé (make test en démarre un)";
    }
};
[[maybe_unused]] ::testing::Environment* const g_serveur_requis =
    ::testing::AddGlobalTestEnvironment(new ServeurRequis);

}  // namespace

bool sur_serveur() {
    const char* m = std::getenv("VIMARDA_TEST_MOTEUR");
    return m && std::string(m) == "postgresql";
}

std::optional<std::string> hote_serveur() {
    std::ifstream in(test::dossier_source() / ".services" / "postgresql" / "hote");
    std::string hote;
    if (!std::getline(in, hote) || hote.empty() ||
        !std::filesystem::exists(std::filesystem::path(hote) / ".s.PGSQL.5432"))
        return std::nullopt;
    return hote;
}

std::string adresse_serveur(const std::string& nom) {
    return "postgresql:///" + nom + "?host=" + hote_serveur().value_or("") + "&user=vimarda";
}

BaseServeur::BaseServeur() {
    static std::atomic<int> compteur{0};
    std::random_device rd;
    m_nom = "essai_" + std::to_string(::getpid()) + "_" + std::to_string(++compteur) + "_" +
            std::to_string(rd() % 100000);
    m_adresse = adresse_serveur(m_nom);
    db::pg::Lien admin(adresse_serveur("postgres"));
    admin.executer("CREATE DATABASE " + m_nom + " TEMPLATE " + MODELE + " STRATEGY FILE_COPY");
}

BaseServeur::~BaseServeur() {
    try {
        db::pg::Lien admin(adresse_serveur("postgres"));
        admin.executer("DROP DATABASE IF EXISTS " + m_nom + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The server goes at the end of the run with everything on it.
    }
}

}  // namespace test
