/*
 * Spies on database use. EspionBase registers an engine named "espion" that wraps the real
 * connection: SQLite at `config::DB_PATH`, or PostgreSQL with the previous BASE. It then points
 * `config::BASE` at that engine. Each wrapped connection counts a scope on every `commencer`, and
 * each statement it prepares records its SQL and bound values when it runs. Records go to one
 * process-wide journal behind a mutex, which EspionBase's accessors read and `remise_a_zero`
 * clears. The destructor restores BASE.
 */
#include "support/espion_base.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/config.h"
#include "database/moteur_postgresql.h"

namespace test {

namespace {

// Shared by every spying connection and statement on every thread, so each access takes `verrou`.
struct Journal {
    std::mutex verrou;
    std::int64_t scopes = 0;
    std::vector<EspionBase::Execution> executees;
};

Journal& etat() {
    static Journal j;
    return j;
}

// A statement that notes each run: its first step after binding or a reset, or an
// execution to the end.
class InstructionEspion : public db::Instruction {
public:
    InstructionEspion(std::unique_ptr<db::Instruction> vraie, std::string sql)
        : m_vraie(std::move(vraie)), m_sql(std::move(sql)) {}

    void lier_null(int p) override {
        garder(p, std::monostate{});
        m_vraie->lier_null(p);
    }
    void lier_entier(int p, std::int64_t v) override {
        garder(p, v);
        m_vraie->lier_entier(p, v);
    }
    void lier_reel(int p, double v) override {
        garder(p, v);
        m_vraie->lier_reel(p, v);
    }
    void lier_texte(int p, std::string_view v) override {
        garder(p, std::string(v));
        m_vraie->lier_texte(p, v);
    }

    // Only the first step after binding or a reset is noted, so reading a 10-row result counts as
    // one run, not ten.
    bool avancer() override {
        if (!m_en_cours) {
            m_en_cours = true;
            noter();
        }
        return m_vraie->avancer();
    }
    int executer() override {
        noter();
        return m_vraie->executer();
    }
    // A reset rearms the note but keeps the bound values, so the next run records the same values
    // unless they are rebound.
    void reinitialiser() override {
        m_en_cours = false;
        m_vraie->reinitialiser();
    }
    int nb_colonnes() const override { return m_vraie->nb_colonnes(); }
    std::string nom_colonne(int i) const override { return m_vraie->nom_colonne(i); }
    db::Valeur colonne(int i) const override { return m_vraie->colonne(i); }

private:
    // Positions are 1-based; anything below 1 is ignored. Binding position 3 first grows the list
    // to 3, with positions 1 and 2 left default-constructed.
    void garder(int position, db::Valeur v) {
        if (position < 1)
            return;
        if (m_valeurs.size() < static_cast<std::size_t>(position))
            m_valeurs.resize(static_cast<std::size_t>(position));
        m_valeurs[static_cast<std::size_t>(position) - 1] = std::move(v);
    }
    // Copies the SQL and values as they are at this run, so later binds do not alter past entries.
    void noter() {
        std::lock_guard<std::mutex> g(etat().verrou);
        etat().executees.push_back({m_sql, m_valeurs});
    }
    std::unique_ptr<db::Instruction> m_vraie;
    std::string m_sql;
    std::vector<db::Valeur> m_valeurs;
    bool m_en_cours = false;
};

class ConnexionEspion : public db::Connexion {
public:
    explicit ConnexionEspion(std::unique_ptr<db::Connexion> vraie) : m_vraie(std::move(vraie)) {}

    std::unique_ptr<db::Instruction> preparer(std::string_view sql) override {
        return std::make_unique<InstructionEspion>(m_vraie->preparer(sql), std::string(sql));
    }
    void script(const std::string& sql) override { m_vraie->script(sql); }
    // The scope is counted before the real begin, so a begin that throws is still counted.
    void commencer(bool ecriture) override {
        {
            std::lock_guard<std::mutex> g(etat().verrou);
            ++etat().scopes;
        }
        m_vraie->commencer(ecriture);
    }
    void valider() override { m_vraie->valider(); }
    void annuler() noexcept override { m_vraie->annuler(); }
    const db::Dialecte& dialecte() const override { return m_vraie->dialecte(); }

private:
    std::unique_ptr<db::Connexion> m_vraie;
};

}  // namespace

// The previous BASE is captured by value, so the factory does not depend on this object's
// lifetime. An empty BASE means SQLite, and `DB_PATH` is read each time a connection opens. The
// string argument is ignored.
EspionBase::EspionBase() : m_base_avant(config::BASE) {
    db::enregistrer_moteur(
        "espion", [avant = m_base_avant](const std::string&) -> std::unique_ptr<db::Connexion> {
            return std::make_unique<ConnexionEspion>(
                avant.empty() ? db::ouvrir_sqlite(config::DB_PATH.string())
                              : db::ouvrir_postgresql(avant));
        });
    // The factory reads nothing after the engine name, so the rest of this text has no effect on
    // which store is opened.
    config::BASE = "espion://sqlite";
    // Clears counts left by an earlier spy, since the journal outlives each EspionBase.
    remise_a_zero();
}

// Only BASE is restored; the "espion" engine stays registered.
EspionBase::~EspionBase() {
    config::BASE = m_base_avant;
}

std::int64_t EspionBase::scopes() const {
    std::lock_guard<std::mutex> g(etat().verrou);
    return etat().scopes;
}

// Counts journal entries whose SQL contains `mot` anywhere, so a word matching several statements
// counts them all.
std::int64_t EspionBase::executions(const std::string& mot) const {
    std::lock_guard<std::mutex> g(etat().verrou);
    std::int64_t n = 0;
    for (const EspionBase::Execution& e : etat().executees)
        n += e.sql.find(mot) != std::string::npos;
    return n;
}

std::int64_t EspionBase::executions() const {
    std::lock_guard<std::mutex> g(etat().verrou);
    return static_cast<std::int64_t>(etat().executees.size());
}

// Returns a copy taken under the lock, so the caller can inspect it without holding the mutex.
std::vector<EspionBase::Execution> EspionBase::journal() const {
    std::lock_guard<std::mutex> g(etat().verrou);
    return etat().executees;
}

void EspionBase::remise_a_zero() {
    std::lock_guard<std::mutex> g(etat().verrou);
    etat().scopes = 0;
    etat().executees.clear();
}

}  // namespace test
