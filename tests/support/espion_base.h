#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/moteur.h"

namespace test {

// Watches what the program asks of the store while it lives: every scope goes through it
// (config::BASE names its engine, which opens the store the test set, SQLite or the
// server), and it counts the scopes begun and the runs of statements whose text holds a
// word. A statement prepared once and run again counts each run. Made after the screens
// under test: a screen built while it lives would take the store for a server.
class EspionBase {
public:
    EspionBase();
    ~EspionBase();
    EspionBase(const EspionBase&) = delete;
    EspionBase& operator=(const EspionBase&) = delete;

    // Scopes (transactions) begun since the last remise_a_zero.
    std::int64_t scopes() const;
    // Runs of the statements whose SQL contains `mot` ("COUNT(", "cash_sessions").
    std::int64_t executions(const std::string& mot) const;
    // All statements run.
    std::int64_t executions() const;
    void remise_a_zero();

    // Each run in order: its SQL and the values bound to it, by position from 1.
    struct Execution {
        std::string sql;
        std::vector<db::Valeur> valeurs;
    };
    std::vector<Execution> journal() const;

private:
    std::string m_base_avant;
};

}  // namespace test
