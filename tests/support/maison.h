#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test {

namespace fs = std::filesystem;

class BaseServeur;

// A fresh temporary home per test: the configuration is loaded on it (defaults
// restored, folders created), the clock is real again; the folder goes at the end. In
// the suites' run on the server, the store is a new database there instead of the file.
class MaisonTemp {
public:
    MaisonTemp();
    ~MaisonTemp();
    MaisonTemp(const MaisonTemp&) = delete;
    MaisonTemp& operator=(const MaisonTemp&) = delete;
    const fs::path& chemin() const { return m_chemin; }

private:
    fs::path m_chemin;
    std::unique_ptr<BaseServeur> m_serveur;
};

// Fixture: a temporary home without database.
class AvecMaison : public ::testing::Test {
protected:
    MaisonTemp maison;
};

// Fixture: a temporary home with a database prepared by init_db.
class AvecBase : public ::testing::Test {
protected:
    AvecBase();
    MaisonTemp maison;
};

// Whole content of a file, for byte-for-byte comparisons.
std::string lire_fichier(const fs::path& chemin);

// The names of the entries of a folder, sorted; none when it does not exist.
std::vector<std::string> fichiers(const fs::path& dossier);

}  // namespace test
