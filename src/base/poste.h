#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The settings of this PC that the store cannot hold, since they say where the store is:
// a small "poste.conf" of `cle=valeur` lines in the home.
namespace poste {

// Its keys and values, trimmed. Blank lines, lines starting with "#" and lines without
// "=" are skipped; a later line wins over an earlier one. No file: no key.
std::map<std::string, std::string> lire(const std::filesystem::path& fichier);

// Sets `cle` to `valeur` in `fichier`, keeping every other line (comments included): the
// key's lines are replaced by one at the place of the first, or one is added at the end.
// The file is written whole or not at all (fichier::ErreurEcriture).
void fixer(const std::filesystem::path& fichier, const std::string& cle, const std::string& valeur);

// Where the store is, and which setting said so (for messages).
struct ChoixBase {
    std::string adresse;  // a server address or a SQLite file; empty: the home's file
    std::string origine;  // "l'option --base", "la variable VIMARDA_BASE", "… poste.conf"
};

// The first one given of: the command line's --base, the variable VIMARDA_BASE, the key
// `base` of `fichier`. An empty value counts as not given.
ChoixBase choisir_base(const std::optional<std::string>& option, const char* variable,
                       const std::filesystem::path& fichier);

// The till this PC is: the key `caisse` of `fichier`, else "Caisse 1".
std::string caisse(const std::filesystem::path& fichier);

// A till's name as typed, trimmed; refused (ErreurMetier) when blank, on more than one
// line or longer than LONGUEUR_CAISSE_MAX characters.
inline constexpr std::size_t LONGUEUR_CAISSE_MAX = 40;
std::string nom_caisse_valide(const std::string& nom);

}  // namespace poste
