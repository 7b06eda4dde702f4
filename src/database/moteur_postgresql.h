#pragma once

#include <memory>
#include <string>

#include "database/erreur_base.h"
#include "database/moteur.h"
#include "database/pg_connexion.h"

// What the PostgreSQL engine shows of itself beyond the common interface
// (database/moteur.h). libpq stays behind database/pg_connexion.
namespace db {

// The tables as they stand at VERSION_SCHEMA_POSTGRESQL, each created only when missing,
// and the version stamped on a new store. Later versions come from the same numbered
// migrations as on SQLite.
extern const char* const SCHEMA_POSTGRESQL;
inline constexpr int VERSION_SCHEMA_POSTGRESQL = 10;

// The texts the server writes its own way (database/dialecte_postgresql.cpp).
const Dialecte& dialecte_postgresql();

// A connection to the server at `adresse` (a libpq URI). Connections are kept, one per
// thread and address, and made again when the server dropped them.
std::unique_ptr<Connexion> ouvrir_postgresql(const std::string& adresse);

// The channel on which the server announces what a commit changed (database/ecoute.h);
// each announcement's payload names one subject.
inline constexpr const char* CANAL_CHANGEMENTS = "vimarda_changements";

// Closes the connection this thread keeps (a test dropping its database, a worker ending).
void fermer_connexions_postgresql();

// The store's error for a failure of the server; `lieu` names the database as
// pg::decrire_adresse does.
ErreurBase erreur_postgresql(const pg::Echec& e, const std::string& lieu);

}  // namespace db
