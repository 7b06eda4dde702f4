#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "database/problemes.h"

#include <cstdint>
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

// Opens DB_PATH (created when missing), sets the busy timeout, then switches foreign
// keys on before anything else.
SQLite::Database get_connection();

// A value read from a row, copied out of the statement.
using Valeur = std::variant<std::monostate, std::int64_t, double, std::string>;

// One row copied into a plain record addressable by column name (or alias).
class Ligne {
public:
    explicit Ligne(SQLite::Statement& stmt);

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
    explicit Curseur(SQLite::Database& connexion) : m_db(connexion) {}

    SQLite::Database& connexion() { return m_db; }

    // A prepared statement with its parameters bound, for the caller to step through.
    template <class... A>
    SQLite::Statement requete(std::string_view sql, const A&... args) {
        SQLite::Statement stmt(m_db, std::string(sql));
        int i = 1;
        (lier(stmt, i++, args), ...);
        return stmt;
    }

    // Runs one statement; returns the number of rows it changed.
    template <class... A>
    int executer(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        return stmt.exec();
    }

    template <class... A>
    std::optional<Ligne> un(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        if (!stmt.executeStep())
            return std::nullopt;
        return Ligne(stmt);
    }

    template <class... A>
    std::vector<Ligne> tous(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        std::vector<Ligne> lignes;
        while (stmt.executeStep())
            lignes.emplace_back(stmt);
        return lignes;
    }

    // The first column of the first row, or nothing (no row or NULL).
    template <class T, class... A>
    std::optional<T> scalaire(std::string_view sql, const A&... args) {
        auto stmt = requete(sql, args...);
        if (!stmt.executeStep() || stmt.getColumn(0).isNull())
            return std::nullopt;
        auto col = stmt.getColumn(0);
        if constexpr (std::is_same_v<T, std::string>)
            return col.getString();
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(col.getDouble());
        else
            return static_cast<T>(col.getInt64());
    }

    // Runs a prepared statement once more with new values, for loops writing many rows.
    template <class... A>
    static void relancer(SQLite::Statement& s, const A&... args) {
        int i = 1;
        (lier(s, i++, args), ...);
        s.exec();
        s.reset();
    }

    // Several statements without parameters (a schema script).
    void script(const char* sql) { m_db.exec(sql); }

    std::int64_t dernier_id() const { return m_db.getLastInsertRowid(); }

    static void lier(SQLite::Statement& s, int i, std::nullptr_t) { s.bind(i); }
    static void lier(SQLite::Statement& s, int i, std::nullopt_t) { s.bind(i); }
    static void lier(SQLite::Statement& s, int i, int v) { s.bind(i, v); }
    static void lier(SQLite::Statement& s, int i, long v) { s.bind(i, static_cast<int64_t>(v)); }
    static void lier(SQLite::Statement& s, int i, long long v) {
        s.bind(i, static_cast<int64_t>(v));
    }
    static void lier(SQLite::Statement& s, int i, bool v) { s.bind(i, v ? 1 : 0); }
    static void lier(SQLite::Statement& s, int i, double v) { s.bind(i, v); }
    static void lier(SQLite::Statement& s, int i, const std::string& v) { s.bind(i, v); }
    static void lier(SQLite::Statement& s, int i, std::string_view v) { s.bind(i, std::string(v)); }
    static void lier(SQLite::Statement& s, int i, const char* v) { s.bind(i, v); }
    static void lier(SQLite::Statement& s, int i, const Valeur& v);
    template <class T>
    static void lier(SQLite::Statement& s, int i, const std::optional<T>& v) {
        if (v)
            lier(s, i, *v);
        else
            s.bind(i);
    }

private:
    SQLite::Database& m_db;
};

namespace detail {
// Store problems (damaged, locked, read-only, disk full) leave as ErreurBase with the
// user's sentence; every other error passes unchanged.
template <class F>
auto dans_transaction(SQLite::TransactionBehavior mode, F&& fn)
    -> std::invoke_result_t<F, Curseur&> {
    try {
        SQLite::Database connexion = get_connection();
        SQLite::Transaction transaction(connexion, mode);
        Curseur cur(connexion);
        if constexpr (std::is_void_v<std::invoke_result_t<F, Curseur&>>) {
            std::forward<F>(fn)(cur);
            transaction.commit();
        } else {
            auto resultat = std::forward<F>(fn)(cur);
            transaction.commit();
            return resultat;
        }
    } catch (const SQLite::Exception& e) {
        relancer_traduit(e);
    }
}
}  // namespace detail

// The transaction scope: opens a connection, runs fn(cursor) inside one transaction,
// commits when fn returns (its result is returned), rolls back and rethrows when it
// throws, and always closes the connection. Scopes are never nested.
// The write lock is taken at the start (IMMEDIATE): a scope that reads then writes
// waits for another writer through the busy timeout instead of failing at once on
// the upgrade.
template <class F>
auto db_cursor(F&& fn) -> std::invoke_result_t<F, Curseur&> {
    return detail::dans_transaction(SQLite::TransactionBehavior::IMMEDIATE, std::forward<F>(fn));
}

// The same scope for reading only: no write lock, so a long report never holds up a
// sale. A write inside it may fail with "database is locked".
template <class F>
auto db_lecture(F&& fn) -> std::invoke_result_t<F, Curseur&> {
    return detail::dans_transaction(SQLite::TransactionBehavior::DEFERRED, std::forward<F>(fn));
}

// Prepares the database at start-up: tables, backup and migrations, base categories.
// Returns the descriptions of the migrations applied ("v5 — ..."), in order.
std::vector<std::string> init_db();

}  // namespace db
