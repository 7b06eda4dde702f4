#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Whether a store file is one this program accepts as its own: the check a copy passes
// before it may replace the store.
namespace conformite {

// What a file's schema lacks or holds beyond the program's own at the same version, in
// French ("colonne « sale_items.quantite » absente", "déclencheur « t » inconnu"...);
// empty for a conforming file. The program's own schema is the one it makes itself in a
// fresh store, so it follows every migration without a list kept by hand.
std::vector<std::string> ecarts_schema(const std::filesystem::path& fichier);

// Brings the file `fichier` (the program's own temporary copy) to the program's version
// with its own migrations, then checks it: schema (ecarts_schema), every reference
// between rows satisfied, at least one administrator with a well-formed password hash.
// Returns the reasons to refuse it, in French; empty when it is accepted.
std::vector<std::string> preparer_et_verifier(const std::filesystem::path& fichier);

// The form of a stored password hash: hex salt, ":", 64 hex digits.
bool empreinte_bien_formee(const std::string& valeur);

}  // namespace conformite
