#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The program's command line, read without side effects: the caller decides what to
// print and which exit status to return.
namespace app::ligne_commande {

// What one run was asked to do.
struct Options {
    bool aide = false;
    bool version = false;
    bool demo = false;
    std::optional<std::filesystem::path> home;         // --home, else VIMARDA_HOME, else none
    std::optional<std::filesystem::path> sauvegarder;  // copy the store there and exit
    std::optional<std::filesystem::path> restaurer;    // put this copy in place and exit
    // with --restaurer on a server: the empty database (a libpq URI) that receives the copy
    std::optional<std::filesystem::path> dans;
    // copy the store into this empty server database (a libpq URI) and exit
    std::optional<std::filesystem::path> transferer_vers;
    std::optional<std::filesystem::path> base;  // the store: a server address or a file
    std::string erreur;                         // non-empty: print it and exit with 2
};

// Where an option writes: a switch, or a value that follows it.
using Cible = std::variant<bool Options::*, std::optional<std::filesystem::path> Options::*>;

struct Definition {
    std::string_view nom;       // "--home"
    std::string_view court;     // "-h", or empty
    std::string_view argument;  // name of its value in the help ("DOSSIER"), empty for a switch
    std::string_view aide;      // one line of the help, in French
    Cible cible;
};

// Every option, in the order of the help. A new option is one line here (and its field).
inline const Definition OPTIONS[] = {
    {"--home", "", "DOSSIER",
     "utilise ce dossier comme dossier de travail (prioritaire sur VIMARDA_HOME)", &Options::home},
    {"--demo", "", "", "remplit un dossier neuf d'un magasin de démonstration, puis démarre",
     &Options::demo},
    {"--base", "", "ADRESSE",
     "utilise cette base (postgresql://utilisateur@hote/base ou un fichier), prioritaire sur "
     "VIMARDA_BASE et poste.conf",
     &Options::base},
    {"--sauvegarder", "", "FICHIER", "écrit une copie vérifiée du magasin dans FICHIER et quitte",
     &Options::sauvegarder},
    {"--restaurer", "", "FICHIER",
     "remplace le magasin par la copie FICHIER (programme fermé) et quitte", &Options::restaurer},
    {"--dans", "", "URI",
     "avec --restaurer d'une copie du serveur : la base PostgreSQL vide qui la reçoit ; ce "
     "poste l'utilise ensuite",
     &Options::dans},
    {"--transferer-vers", "", "URI",
     "copie le magasin dans la base PostgreSQL vide URI (programme fermé) et quitte",
     &Options::transferer_vers},
    {"--version", "-V", "", "affiche la version et quitte", &Options::version},
    {"--help", "-h", "", "affiche cette aide et quitte", &Options::aide},
};

inline constexpr int CODE_ERREUR_USAGE = 2;

// Reads the arguments that follow the program's name. `vimarda_home` is the value of the
// environment variable VIMARDA_HOME (null or empty when unset); --home wins over it.
Options analyser(const std::vector<std::string_view>& arguments, const char* vimarda_home);

// "Vimarda 1.0.3"
std::string texte_version();
// The usage line and one line per option, in French.
std::string texte_aide();

}  // namespace app::ligne_commande
