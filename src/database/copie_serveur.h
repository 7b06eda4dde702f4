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

}  // namespace sauvegarde
