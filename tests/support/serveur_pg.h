#pragma once

#include <optional>
#include <string>

// The private PostgreSQL server that make test starts (scripts/services.d), for the runs
// of the store and core suites on the server.
namespace test {

// True in the run of a suite that ctest registers for the server
// (VIMARDA_TEST_MOTEUR=postgresql).
bool sur_serveur();

// The socket folder of the private server, or nothing when none was started.
std::optional<std::string> hote_serveur();

// The address of database `nom` on the private server (which must run).
std::string adresse_serveur(const std::string& nom);

// A new empty database on the private server, a copy of its template, dropped with the
// object (with whatever connections are still open on it).
class BaseServeur {
public:
    BaseServeur();
    ~BaseServeur();
    BaseServeur(const BaseServeur&) = delete;
    BaseServeur& operator=(const BaseServeur&) = delete;

    const std::string& nom() const { return m_nom; }
    const std::string& adresse() const { return m_adresse; }

private:
    std::string m_nom;
    std::string m_adresse;
};

}  // namespace test

// First line of a test that only makes sense on the SQLite file (its copies, its damage, its
// permissions, the files of older releases): skipped, with its reason, on the server.
#define SEULEMENT_SUR_FICHIER(raison)                                        \
    do {                                                                     \
        if (::test::sur_serveur())                                           \
            GTEST_SKIP() << "propre au fichier SQLite (" << (raison) << ")"; \
    } while (0)
