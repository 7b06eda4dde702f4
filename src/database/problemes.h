#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "database/erreur_base.h"

// Store failures of the SQLite file told to the user: a French sentence naming the file
// and the way out, instead of SQLite's own English text.
namespace db {

// The folder of the copies taken before migrations.
std::filesystem::path dossier_sauvegardes();

// The user's sentence for a store failure with this SQLite result code (primary or
// extended), or nothing for a failure that is not the store's (a constraint, a bad
// statement). `detail` completes a damaged store's sentence.
std::optional<std::string> message_probleme(int code, const std::string& detail = "");

// Checks done at start-up before anything is written, so a refused file stays exactly as
// it was: something else than a file under the store's name, a store or folder that
// cannot be written, tables missing columns that no migration adds. Throws ErreurBase.
void verifier_avant_ouverture();

}  // namespace db
