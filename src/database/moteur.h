#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "database/erreur_base.h"

// The engines under the store. The rest of the program sees only db::Curseur, db::Ligne,
// db::Valeur and db::ErreurBase (database/db.h); these classes are what an engine
// implements, and nothing here names an engine's library.
//
// What an engine must implement:
//  - Instruction: one prepared statement. Parameters are written `?` and bound by
//    position from 1 (an engine numbering its own placeholders rewrites the text once,
//    at preparation). `avancer` steps to the next row (false at the end); `executer`
//    runs the statement to its end and returns the rows it changed; `reinitialiser`
//    makes it ready to run again with new values. Columns are read by position from 0:
//    NULL, integer, real and text come back as the matching db::Valeur alternative.
//  - Connexion: prepares statements, runs a parameterless script (several statements),
//    and opens, commits or rolls back the one transaction of a scope. `commencer(ecriture)`
//    takes the write lock at once where the engine has one (SQLite: BEGIN IMMEDIATE);
//    `annuler` never throws. The connection is closed by its destructor.
//  - Dialecte: the few texts that differ between engines (see below).
//  - Every failure leaves as db::ErreurBase with its kind and French sentence: no
//    exception of the engine's library crosses these classes.
// A new engine registers a factory for its address scheme with `enregistrer_moteur`
// ("postgresql"), for instance from a static object's constructor in the engine's
// file; `ouvrir_connexion` picks it when config::BASE names that scheme, and the
// SQLite file config::DB_PATH otherwise (an empty config::BASE).
namespace db {

using Valeur = std::variant<std::monostate, std::int64_t, double, std::string>;

class Instruction {
public:
    virtual ~Instruction() = default;

    virtual void lier_null(int position) = 0;
    virtual void lier_entier(int position, std::int64_t v) = 0;
    virtual void lier_reel(int position, double v) = 0;
    virtual void lier_texte(int position, std::string_view v) = 0;

    virtual bool avancer() = 0;
    virtual int executer() = 0;
    virtual void reinitialiser() = 0;

    virtual int nb_colonnes() const = 0;
    virtual std::string nom_colonne(int i) const = 0;
    virtual Valeur colonne(int i) const = 0;
};

// The texts each engine writes its own way.
class Connexion;

class Dialecte {
public:
    virtual ~Dialecte() = default;

    // "SQLite", "PostgreSQL": for messages.
    virtual std::string nom() const = 0;
    // The script that creates the missing tables of a new store.
    virtual std::string schema() const = 0;
    // One row, one integer column: the store's schema version (0 for a new store).
    virtual std::string lire_version() const = 0;
    // The script that stamps `numero` as the store's schema version.
    virtual std::string ecrire_version(int numero) const = 0;
    // The names of a table's columns, one per row, the table's name bound as `?`.
    virtual std::string colonnes_de_table() const = 0;
    // The store's tables, one name per row, without the engine's own bookkeeping.
    virtual std::string tables() const = 0;
    // One row, one integer column: the highest id the store ever gave in the table bound
    // as `?`, deleted rows included; no row or NULL when it keeps no such count.
    virtual std::string dernier_id_donne() const = 0;
    // Appended to a SELECT that reads rows the scope is about to change: " FOR UPDATE"
    // on an engine with row locks, "" where the scope's write lock already serialises.
    virtual std::string pour_modifier() const = 0;
    // The declaration of an id column the store numbers itself, for a migration's new
    // table: never reused on SQLite, an identity on the server.
    virtual std::string cle_auto() const = 0;
    // Adds the check `condition` to an existing table whose rows all satisfy it.
    virtual void ajouter_controle(Connexion& c, const std::string& table,
                                  const std::string& condition) const = 0;
};

class Connexion {
public:
    virtual ~Connexion() = default;

    virtual std::unique_ptr<Instruction> preparer(std::string_view sql) = 0;
    virtual void script(const std::string& sql) = 0;

    virtual void commencer(bool ecriture) = 0;
    virtual void valider() = 0;
    virtual void annuler() noexcept = 0;

    virtual const Dialecte& dialecte() const = 0;
};

// Opens one connection to the store at `adresse` (the engine's own address form).
using FabriqueConnexion = std::function<std::unique_ptr<Connexion>(const std::string& adresse)>;

// Makes `fabrique` the engine for addresses "<schema>://…" (`schema` without "://").
void enregistrer_moteur(const std::string& schema, FabriqueConnexion fabrique);

// The engine's scheme named by an address ("postgresql" for "postgresql://h/b"), or ""
// for a file path.
std::string schema_adresse(std::string_view adresse);

// The address as it may be shown: a password it carries (user:password@, password=) left
// out. A file path is given back as it is.
std::string adresse_sans_secret(std::string_view adresse);

// True when the store is a server (config::BASE names an engine's scheme); false for
// the SQLite file config::DB_PATH.
bool sur_serveur();

// A connection to the store the program is set to use (config::BASE, else the SQLite
// file config::DB_PATH). Throws ErreurBase when it cannot be had.
std::unique_ptr<Connexion> ouvrir_connexion();

// True when the store is a server that wants a password it was not given, or refused
// the one it got: a prompt may ask the user for it.
bool mot_de_passe_demande(const ErreurBase& e);

// The password the user typed for the server, kept in memory for this run only and never
// written; every later connection gives it.
void retenir_mot_de_passe(const std::string& mot_de_passe);

// The SQLite engine itself, for the file `chemin`: foreign keys on, the busy wait set.
std::unique_ptr<Connexion> ouvrir_sqlite(const std::string& chemin);

}  // namespace db
