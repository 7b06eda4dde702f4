/*
 * Gives each test a fresh temporary home: a randomly named folder under the system temp directory
 * where the configuration is loaded, and on the server run a new database whose address replaces
 * BASE; the destructor closes connections, drops that database and deletes the folder.
 */
#include "support/maison.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "base/config.h"
#include "base/horloge.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/moteur_postgresql.h"
#include "support/serveur_pg.h"

namespace test {

MaisonTemp::MaisonTemp() {
    std::random_device rd;
    fs::path base = fs::temp_directory_path();
    do {
        m_chemin = base / ("vimarda-test-" + std::to_string(rd()) + std::to_string(rd()));
    } while (fs::exists(m_chemin));
    fs::create_directories(m_chemin);
    config::charger(m_chemin);
    config::BASE.clear();
    if (sur_serveur() && hote_serveur()) {
        m_serveur = std::make_unique<BaseServeur>();
        config::BASE = m_serveur->adresse();
    }
    horloge::liberer();
    db::BUSY_TIMEOUT_MS = 5000;
}

MaisonTemp::~MaisonTemp() {
    // The next test's store may take this one's path.
    db::fermer_connexions();
    if (m_serveur) {
        m_serveur.reset();
        config::BASE.clear();
    }
    std::error_code ec;
    // Owner rights go back on the folder first, in case a test took them away; ec keeps any
    // failure from throwing out of the destructor.
    fs::permissions(m_chemin, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_chemin, ec);
    horloge::liberer();
}

AvecBase::AvecBase() {
    db::init_db();
}

std::string lire_fichier(const fs::path& chemin) {
    std::ifstream in(chemin, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> fichiers(const fs::path& dossier) {
    std::vector<std::string> noms;
    std::error_code ec;
    if (fs::exists(dossier, ec))
        for (const auto& e : fs::directory_iterator(dossier))
            noms.push_back(e.path().filename().string());
    std::sort(noms.begin(), noms.end());
    return noms;
}

}  // namespace test
