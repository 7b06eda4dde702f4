#pragma once

#include <string>

#include "database/erreur_base.h"

// What the SQLite engine shows of itself beyond the common interface (database/moteur.h).
namespace db {

// The SQLite tables of the first release, each created only when missing; the
// migrations bring them to the current version.
extern const char* const SCHEMA;

// The store's error for a SQLite result code (primary, and extended when known, else
// -1) and SQLite's own text.
ErreurBase erreur_sqlite(int code, int code_etendu, const std::string& texte);

}  // namespace db
