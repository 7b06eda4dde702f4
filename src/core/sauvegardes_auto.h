#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/progression.h"
#include "database/sauvegarde.h"

// Copies made without anyone thinking of them, their rotation, the second place, and the
// copies and restores an administrator asks for.
namespace sauvegardes_auto {

namespace fs = std::filesystem;

// The backups folder and what a copy holds, as the backups screen shows them.
using Resume = sauvegarde::Resume;
using sauvegarde::dossier_sauvegardes;
using sauvegarde::examiner_copie;

// A new automatic copy is due when the newest one is older than this.
inline constexpr std::chrono::hours INTERVALLE{12};
inline constexpr int COPIES_JOURNALIERES = 14;
inline constexpr int COPIES_MENSUELLES = 12;

// Keys of the `settings` table this module keeps beside the shop's values.
inline constexpr const char* CLE_DOSSIER_EXTERNE = "sauvegarde_dossier_externe";
inline constexpr const char* CLE_DERNIERE_EXTERNE = "sauvegarde_externe_derniere";
inline constexpr const char* CLE_ECHEC = "sauvegarde_echec";

struct Bilan {
    bool due = false;                 // the newest copy was older than INTERVALLE
    std::optional<fs::path> locale;   // the copy written in DATA_DIR/sauvegardes
    std::optional<fs::path> externe;  // the copy written in the second folder
    bool externe_absent = false;      // a second folder is chosen but is not there
    std::vector<std::string> echecs;  // "Sauvegarde impossible : {raison}", one per place
};

// At start-up (after the migrations) and at each logout: when the newest automatic copy
// in DATA_DIR/sauvegardes is older than INTERVALLE (or there is none), writes
// "stock-{AAAAMMJJ-HHMMSS}-auto.db" there and in the second folder when one is chosen and
// present, then rotates each place. A store on a server is copied by its dump tool
// instead, as "magasin-{AAAAMMJJ-HHMMSS}-auto.dump" (sauvegarde::copier_serveur), by the
// till that copies_serveur_ici names only. Never throws: a failure is
// stored for the administrator's next login and leaves no file behind. Temporary files that killed
// copies left in these folders are removed first.
Bilan copie_automatique();

// The key of poste.conf that says whether this till makes the automatic copies of a store
// on a server: "oui" or "non". Without it (or with another value), the till whose server
// is on its own PC (a Unix socket, localhost) makes them.
inline constexpr const char* CLE_POSTE_COPIES = "copies_serveur";
bool copies_serveur_ici();

// What the backups protect, for the settings screen: "Fichier SQLite « … »" or
// "Serveur PostgreSQL « … »", and who makes the automatic copies.
std::string texte_protection();

// Keeps, among the automatic copies of `dossier`, the newest copy of each of the 14 most
// recent days that have one and the newest copy of each of the last 12 months (this month
// included); removes the other automatic copies. Any other file is left alone. Returns
// the removed files.
std::vector<fs::path> faire_tourner(const fs::path& dossier);

// Removes from `dossier` the temporary files of copies ("{nom}.tmp-{pid}-{n}") older than
// a minute: a copy or a restore that was killed leaves one behind. Returns them.
std::vector<fs::path> retirer_temporaires(const fs::path& dossier);

// The second backup folder, when one is chosen.
std::optional<fs::path> dossier_externe();
// Chooses the second folder (nothing: none any more).
void choisir_dossier_externe(const std::optional<fs::path>& dossier);
// "YYYY-MM-DDTHH:MM:SS" of the last copy that succeeded in the second folder.
std::optional<std::string> derniere_copie_externe();

// The failure message waiting for the administrator, taken once: the next call gives
// nothing until another copy fails.
std::optional<std::string> prendre_message_echec();

// "Sauvegarder maintenant": a checked copy of the store written to `fichier` (see
// sauvegarde::copier_base). `rappel` hears of the pages copied (step ETAPE_PAGES); when it
// asks to stop, progression::Annulee is thrown and neither the file nor a temporary one is
// left.
inline constexpr const char* ETAPE_PAGES = "Pages copiées";
void sauvegarder_vers(const fs::path& fichier, const progression::Rappel& rappel = {});

// The name proposed for a copy made by hand: "stock-AAAAMMJJ-HHMMSS.db", or
// "magasin-AAAAMMJJ-HHMMSS.dump" for a store on a server (its dump tool's format).
std::string nom_copie_a_la_main();

// "copie du 01/03/2026 12:00 : 3 produits, 2 ventes, dernière vente le 01/03/2026 11:00"
std::string texte_resume(const sauvegarde::Resume& resume);
// The question asked before a restore: the copy's date and counts, and what follows.
std::string texte_confirmation(const sauvegarde::Resume& resume);
// What the settings screen says of the second folder's last copy.
std::string texte_derniere_externe(const std::optional<std::string>& derniere);

// "Restaurer…": the store replaced by the copy `fichier` (see sauvegarde::restaurer_base);
// refused (CopieRefusee) while the store is on a server (the command line restores there);
// the choice of a second folder stays as it was. Returns the copy of the former store.
std::optional<fs::path> restaurer(const fs::path& fichier);

// --restaurer of a copy of a server's store: the copy put into the empty database
// `adresse` (sauvegarde::restaurer_serveur), brought to the program's version by its
// migrations, then this PC's poste.conf pointed at it (key "base", the address without
// its password, which stays in ~/.pgpass). Returns the address written.
std::string restaurer_sur_serveur(const fs::path& fichier, const std::string& adresse);

namespace detail {
// The time stamp of an automatic copy's name "stock-AAAAMMJJ-HHMMSS-auto.db", or
// "magasin-AAAAMMJJ-HHMMSS-auto.dump" for a copy of a server's store (older releases
// named those "stock-…-auto.dump": they rotate too).
std::optional<std::string> horodatage_auto(const std::string& nom);
}  // namespace detail

}  // namespace sauvegardes_auto
