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

// The connection this thread keeps to the SQLite file `chemin`, lent for one scope
// (ouvrir_connexion's for the store): its statements stay prepared from one scope to the
// next. It is opened again when the file at that path is another one (replaced,
// removed), closed when the thread ends, and left to its parent in a forked child.
std::unique_ptr<Connexion> sqlite_gardee(const std::string& chemin);

// Closes every thread's kept connection to a SQLite file (database/connexions.h).
void fermer_connexions_sqlite();

// Puts the SQLite file `chemin` in the write-ahead journal's mode, where a reader never
// holds up a commit (a sale during an export) and a commit never waits for one. The mode
// stays with the file; every copy of it is made in the rollback journal's mode, alone.
// Left as it is when another program holds the file at that moment.
void sqlite_en_wal(const std::string& chemin);

}  // namespace db
