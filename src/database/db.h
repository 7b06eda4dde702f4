#pragma once

#include "database/moteur.h"
#include "database/problemes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The store: schema, connections and the one transaction scope every operation uses.
namespace db {

// The eight tables, each created only when missing.
extern const char* const SCHEMA;

// Base categories, inserted in this order into an empty `categories` table.
extern const std::vector<std::string> CATEGORIES_DE_BASE;

// How long a connection waits for a lock held elsewhere before failing (ms).
// Tests may shorten it.
inline int BUSY_TIMEOUT_MS = 5000;

// How many times a scope runs in all when the store gives up its transaction for a
// passing reason (another writer, a serialization failure). Tests may change it.
inline int ESSAIS_TRANSACTION = 3;

// A value read as an integer, a real or a text: NULL gives nothing, a text that is no
// number gives 0.
std::optional<std::int64_t> en_entier(const Valeur& v);
std::optional<double> en_reel(const Valeur& v);
std::optional<std::string> en_texte(const Valeur& v);

// A prepared statement with its parameters bound, for the caller to step through.
class Requete {
public:
    explicit Requete(std::unique_ptr<Instruction> instruction) : m_inst(std::move(instruction)) {}

    // The next row; false after the last one.
    bool suivante() { return m_inst->avancer(); }
    // Runs to the end; returns the number of rows changed.
    int executer() { return m_inst->executer(); }
    void reinitialiser() { m_inst->reinitialiser(); }

    int nb_colonnes() const { return m_inst->nb_colonnes(); }
    std::string nom_colonne(int i) const { return m_inst->nom_colonne(i); }
    Valeur valeur(int i) const { return m_inst->colonne(i); }
    bool est_null(int i) const { return std::holds_alternative<std::monostate>(valeur(i)); }
    std::int64_t entier(int i) const;  // NULL -> 0
    double reel(int i) const;          // NULL -> 0.0
    std::string texte(int i) const;    // NULL -> ""

    void lier(int i, std::nullptr_t) { m_inst->lier_null(i); }
    void lier(int i, std::nullopt_t) { m_inst->lier_null(i); }
    void lier(int i, int v) { m_inst->lier_entier(i, v); }
    void lier(int i, long v) { m_inst->lier_entier(i, static_cast<std::int64_t>(v)); }
    void lier(int i, long long v) { m_inst->lier_entier(i, static_cast<std::int64_t>(v)); }
    void lier(int i, bool v) { m_inst->lier_entier(i, v ? 1 : 0); }
    void lier(int i, double v) { m_inst->lier_reel(i, v); }
    void lier(int i, const std::string& v) { m_inst->lier_texte(i, v); }
    void lier(int i, std::string_view v) { m_inst->lier_texte(i, v); }
    void lier(int i, const char* v) { m_inst->lier_texte(i, v); }
    void lier(int i, const Valeur& v);
    template <class T>
    void lier(int i, const std::optional<T>& v) {
        if (v)
            lier(i, *v);
        else
            m_inst->lier_null(i);
    }

private:
    std::unique_ptr<Instruction> m_inst;
};

// One row copied into a plain record addressable by column name (or alias).
class Ligne {
public:
    explicit Ligne(const Requete& stmt);

    bool contient(std::string_view colonne) const;
    bool est_null(std::string_view colonne) const;
    const Valeur& valeur(std::string_view colonne) const;  // throws for an unknown name

    std::int64_t entier(std::string_view colonne) const;  // NULL -> 0
    double reel(std::string_view colonne) const;          // NULL -> 0.0
    std::string texte(std::string_view colonne) const;    // NULL -> ""
    std::optional<std::int64_t> entier_opt(std::string_view colonne) const;
    std::optional<double> reel_opt(std::string_view colonne) const;
    std::optional<std::string> texte_opt(std::string_view colonne) const;

private:
    std::vector<std::pair<std::string, Valeur>> m_valeurs;
};

// The cursor a scope hands to its body. Every value reaches SQL as a bound parameter.
class Curseur {
public:
    explicit Curseur(Connexion& connexion) : m_db(connexion) {}

    Connexion& connexion() { return m_db; }
    const Dialecte& dialecte() const { return m_db.dialecte(); }

    // A prepared statement with its parameters bound, for the caller to step through.
    template <class... A>
    Requete requete(std::string_view sql, const A&... args) {
        Requete stmt(m_db.preparer(sql));
        int i = 1;
        (stmt.lier(i++, args), ...);
        return stmt;
    }

    // Runs one statement; returns the number of rows it changed.
    template <class... A>
    int executer(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        return stmt.executer();
    }

    template <class... A>
    std::optional<Ligne> un(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        if (!stmt.suivante())
            return std::nullopt;
        return Ligne(stmt);
    }

    template <class... A>
    std::vector<Ligne> tous(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        std::vector<Ligne> lignes;
        while (stmt.suivante())
            lignes.emplace_back(stmt);
        return lignes;
    }

    // The first column of the first row, or nothing (no row or NULL).
    template <class T, class... A>
    std::optional<T> scalaire(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        if (!stmt.suivante() || stmt.est_null(0))
            return std::nullopt;
        if constexpr (std::is_same_v<T, std::string>)
            return stmt.texte(0);
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(stmt.reel(0));
        else
            return static_cast<T>(stmt.entier(0));
    }

    // Runs an "INSERT ... RETURNING id" statement; returns the new row's id.
    template <class... A>
    std::int64_t inserer(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        return id_insere(stmt);
    }

    // Runs a prepared statement once more with new values, for loops writing many rows;
    // returns the number of rows it changed.
    template <class... A>
    static int relancer(Requete& s, const A&... args) {
        int i = 1;
        (s.lier(i++, args), ...);
        const int n = s.executer();
        s.reinitialiser();
        return n;
    }

    // Runs a prepared "INSERT ... RETURNING id" statement once more with new values.
    template <class... A>
    static std::int64_t reinserer(Requete& s, const A&... args) {
        int i = 1;
        (s.lier(i++, args), ...);
        const std::int64_t id = id_insere(s);
        s.reinitialiser();
        return id;
    }

    // Several statements without parameters (a schema script).
    void script(const std::string& sql) { m_db.script(sql); }

private:
    static std::int64_t id_insere(Requete& stmt);

    Connexion& m_db;
};

namespace detail {
// Runs fn in one transaction of a new connection, again while the store gives it up
// for a passing reason, at most ESSAIS_TRANSACTION times.
template <class F>
auto dans_transaction(bool ecriture, F&& fn) -> std::invoke_result_t<F, Curseur&> {
    for (int essai = 1;; ++essai) {
        try {
            std::unique_ptr<Connexion> connexion = ouvrir_connexion();
            connexion->commencer(ecriture);
            try {
                Curseur cur(*connexion);
                if constexpr (std::is_void_v<std::invoke_result_t<F, Curseur&>>) {
                    fn(cur);
                    connexion->valider();
                    return;
                } else {
                    auto resultat = fn(cur);
                    connexion->valider();
                    return resultat;
                }
            } catch (...) {
                connexion->annuler();
                throw;
            }
        } catch (const ErreurBase& e) {
            if (!e.passagere() || essai >= ESSAIS_TRANSACTION)
                throw;
        }
    }
}
}  // namespace detail

// The transaction scope: opens a connection, runs fn(cursor) inside one transaction,
// commits when fn returns (its result is returned), rolls back and rethrows when it
// throws, and always closes the connection. Scopes are never nested.
// The write lock is taken at the start where the engine has one (SQLite's IMMEDIATE):
// a scope that reads then writes waits for another writer through the busy timeout
// instead of failing at once on the upgrade. When the store gives the transaction up
// for a passing reason (busy, serialization, deadlock), it is rolled back and fn runs
// again, a bounded number of times: fn must act on the store only through its cursor.
template <class F>
auto db_cursor(F&& fn) -> std::invoke_result_t<F, Curseur&> {
    return detail::dans_transaction(true, std::forward<F>(fn));
}

// The same scope for reading only: no write lock, so a long report never holds up a
// sale. A write inside it may fail as busy.
template <class F>
auto db_lecture(F&& fn) -> std::invoke_result_t<F, Curseur&> {
    return detail::dans_transaction(false, std::forward<F>(fn));
}

// Prepares the database at start-up: tables, backup and migrations, base categories.
// Returns the descriptions of the migrations applied ("v5 — ..."), in order.
std::vector<std::string> init_db();

}  // namespace db
