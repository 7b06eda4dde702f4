#include "support/maison.h"

#include <fstream>
#include <random>
#include <sstream>

#include "base/config.h"
#include "database/db.h"
#include "base/horloge.h"

namespace test {

MaisonTemp::MaisonTemp() {
    std::random_device rd;
    fs::path base = fs::temp_directory_path();
    do {
        m_chemin = base / ("vimarda-test-" + std::to_string(rd()) + std::to_string(rd()));
    } while (fs::exists(m_chemin));
    fs::create_directories(m_chemin);
    config::charger(m_chemin);
    horloge::liberer();
    db::BUSY_TIMEOUT_MS = 5000;
}

MaisonTemp::~MaisonTemp() {
    std::error_code ec;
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

}  // namespace test
