#pragma once

#include <filesystem>
#include <string>

// Copies of a store kept on a PostgreSQL server, written by the server's own dump tool.
namespace sauvegarde {

// Writes a copy of the server's store at `adresse` (a libpq URI or keyword string) to
// `cible`, in pg_dump's custom format: one snapshot of the whole store, whatever the tills
// write meanwhile. The copy goes to a temporary file beside `cible`, is read back by
// pg_restore, which must list the data of every table of the store, is synced, then
// renamed over `cible`. A password never appears on a command line: the address's own is
// handed to the tools through their environment, else libpq finds it (~/.pgpass). On any
// failure no file is left and ErreurSauvegarde is thrown, with the tool's reason.
void copier_serveur(const std::string& adresse, const std::filesystem::path& cible);

// Puts the copy `fichier` (written by copier_serveur) into the empty database at
// `adresse`, all or nothing (one transaction): the copy is first listed by pg_restore and
// must hold a store (CopieRefusee otherwise), the database must hold no table
// (CopieRefusee), and a failure of the restore itself leaves the database empty
// (ErreurRestauration). The store restored is not opened here: its migrations are the
// caller's.
void restaurer_serveur(const std::filesystem::path& fichier, const std::string& adresse);

}  // namespace sauvegarde
