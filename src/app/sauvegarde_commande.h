#pragma once

#include <filesystem>

// The backup actions of the command line, run without any window, for a cron job or a
// technician. Each prints one French line (success on the standard output, the reason on
// the error output) and returns the exit status.
namespace app::sauvegarde_commande {

// --sauvegarder FICHIER: a checked copy of the home's store, even while the program runs.
int sauvegarder(const std::filesystem::path& home, const std::filesystem::path& fichier);

// --restaurer FICHIER: asks nothing; refused while a program holds the home.
int restaurer(const std::filesystem::path& home, const std::filesystem::path& fichier);

}  // namespace app::sauvegarde_commande
