#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The backup actions of the command line, run without any window, for a cron job or a
// technician. Each prints one French line (success on the standard output, the reason on
// the error output) and returns the exit status.
namespace app::sauvegarde_commande {

// --sauvegarder FICHIER: a checked copy of the home's store, even while the program runs.
int sauvegarder(const std::filesystem::path& home, const std::filesystem::path& fichier);

// --restaurer FICHIER: asks nothing; refused while a program holds the home. A copy of a
// server's store (a store on a server, or `dans` given) goes into the empty database
// `dans`, which this PC then uses (its poste.conf's "base").
int restaurer(const std::filesystem::path& home, const std::filesystem::path& fichier,
              const std::optional<std::string>& dans = std::nullopt);

// --transferer-vers URI: copies the home's SQLite store into the empty PostgreSQL database
// URI; refused while a program holds the home, since sales recorded meanwhile would stay
// behind in the file.
int transferer(const std::filesystem::path& home, const std::string& adresse);

}  // namespace app::sauvegarde_commande
