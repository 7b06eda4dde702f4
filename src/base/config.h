#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Every setting of the program, read by name at the moment of use. The seven shop
// values are overlaid at run time by the stored shop settings; everything else keeps
// its default, though tests may set any value in-process.
namespace config {

namespace fs = std::filesystem;

inline fs::path APP_HOME;
inline fs::path DATA_DIR;
inline fs::path EXPORTS_DIR;
inline fs::path QR_DIR;
inline fs::path BARCODE_DIR;
inline fs::path TICKETS_DIR;
inline fs::path DB_PATH;
// The store: a server address ("postgresql://utilisateur@hote/base"), or empty for the
// SQLite file DB_PATH. Set by charger from BASE_DEMANDEE, VIMARDA_BASE or the home's
// poste.conf, in that order; BASE_ORIGINE names the setting that gave it.
inline std::string BASE;
inline std::string BASE_ORIGINE;
// The store named on the command line (--base), if any.
inline std::optional<std::string> BASE_DEMANDEE;
// This PC's till, as every sale, payment, return, drawer session and cash movement it
// writes names it: the key `caisse` of poste.conf, else CAISSE_DEFAUT.
inline const std::string CAISSE_DEFAUT = "Caisse 1";
inline std::string CAISSE = CAISSE_DEFAUT;
inline fs::path LOGO_TICKET;

inline std::string NOM_BOUTIQUE;
inline std::string ADRESSE_BOUTIQUE;
inline std::string TEL_BOUTIQUE;
inline std::string DEVISE;
inline std::int64_t DECIMALES = 0;
inline std::int64_t SEUIL_ALERTE_DEFAUT = 5;
inline std::int64_t LARGEUR_TICKET_MM = 58;
inline bool IMPRIMER_TICKET_AUTO = true;
// At the till, keys closer together than SCAN_ECART_MS, at least SCAN_TOUCHES_MIN of them
// then Enter, are a scanner's code wherever the keyboard focus is.
inline std::int64_t SCAN_ECART_MS = 30;
inline std::int64_t SCAN_TOUCHES_MIN = 4;
inline std::string PIED_TICKET;
inline bool QR_VENTE_SUR_TICKET = true;
inline std::string PREFIXE_SKU;
inline std::string APPARENCE;
inline std::string THEME;
inline std::string MDP_INITIAL_ADMIN;
inline std::string MDP_INITIAL_VENDEUR;

// The home this build uses: ~/Vimarda when packaged, else the source tree's root.
fs::path home_par_defaut();

// Decides the home (the given one, for tests), creates its folder tree in order and
// sets every value to its default. Every folder it creates is private (0700). Throws
// fichier::ErreurEcriture when a folder cannot be created.
void charger(const std::optional<fs::path>& home = std::nullopt);
// Only decides the home and its paths: nothing is created, no value changes.
void designer(const std::optional<fs::path>& home);

// Sets every value of the table to its default, paths untouched.
void valeurs_par_defaut();

// Amount without currency: DECIMALES digits, correctly rounded (ties to even), whole
// part grouped by three with U+0020. Never fails; what is not a number counts as 0.
std::string format_nombre(double valeur);
std::string format_nombre(std::string_view texte);
std::string format_nombre(std::nullopt_t);
std::string format_nombre(const std::optional<double>& valeur);
inline std::string format_nombre(const char* texte) {
    return texte ? format_nombre(std::string_view(texte)) : format_nombre(std::nullopt);
}

// format_nombre, one space, then DEVISE: "12 500 FCFA".
template <class T>
std::string format_prix(const T& valeur) {
    return format_nombre(valeur) + " " + DEVISE;
}
inline std::string format_prix(std::nullopt_t) {
    return format_nombre(std::nullopt) + " " + DEVISE;
}

namespace detail {
// Reads a decimal number by the strict grammar: blanks around, optional sign, digits
// with an optional fraction after '.', optional exponent. Nothing else.
std::optional<double> lire_nombre(std::string_view texte);
// Digits of a whole part grouped by three with U+0020: "1234567" -> "1 234 567".
std::string grouper_milliers(const std::string& chiffres);
// Fixed-point text of a finite number, correctly rounded to `decimales` digits.
std::string fixe(double valeur, int decimales);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::fixe;
// The strict reader of machine text (stored values, amounts rounded through text).
inline std::optional<double> lire_decimal(std::string_view texte) {
    return detail::lire_nombre(texte);
}

}  // namespace config
