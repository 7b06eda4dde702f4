#pragma once

#include <memory>
#include <string>

#include "database/erreur_base.h"
#include "database/moteur.h"

namespace SQLite {
class Database;
}

// What the SQLite engine shows of itself beyond the common interface (database/moteur.h).
namespace db {

// The SQLite tables of the first release, each created only when missing; the
// migrations bring them to the current version.
extern const char* const SCHEMA;

// The store's error for a SQLite result code (primary, and extended when known, else
// -1) and SQLite's own text.
ErreurBase erreur_sqlite(int code, int code_etendu, const std::string& texte);

// A connection over a SQLite database the caller keeps open (a copy being checked, a
// schema in memory): nothing of its set-up is changed.
std::unique_ptr<Connexion> sur_sqlite(SQLite::Database& base);

}  // namespace db
