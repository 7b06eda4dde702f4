#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The one clock of the program. Tests fix it and move it instead of sleeping.
namespace horloge {

using Clock = std::chrono::system_clock;
using Instant = Clock::time_point;

// The current instant: the real clock, or the fixed one while a test holds it.
Instant maintenant();

// How far the store server's clock is ahead of this PC's: the real clock is read with it
// added, so that every till stamps with one time. Zero by default; a fixed clock ignores it.
void caler(std::chrono::milliseconds decalage);
std::chrono::milliseconds decalage();

void fixer(Instant instant);
// Fixes the clock at a local time "YYYY-MM-DDTHH:MM:SS"; throws std::invalid_argument
// for any other text.
void fixer(std::string_view iso_local);
void avancer(std::chrono::seconds duree);
void liberer();  // back to the real clock
// The fixed instant, or none while the clock is the real one.
std::optional<Instant> fixe();

// Local time "YYYY-MM-DDTHH:MM:SS" of an instant (seconds, fraction dropped).
std::string iso(Instant instant);
std::string maintenant_iso();
// Today's day key "YYYY-MM-DD".
std::string aujourdhui();
// Local time of an instant through a strftime format ("%Y%m%d_%H%M%S").
std::string formater(Instant instant, const char* format);

// A calendar date; `jour` is 0 when it names a whole month.
struct Date {
    int annee = 0, mois = 0, jour = 0;
    // The day key "YYYY-MM-DD", or "YYYY-MM" for a month.
    std::string cle() const;
    // "dd/mm/YYYY", or "mm/YYYY" for a month.
    std::string fr() const;
    bool operator==(const Date&) const = default;
};

// Years outside this range are refused: a typing slip, never a day of the shop.
inline constexpr int ANNEE_MIN = 1900, ANNEE_MAX = 2200;

// The one reader of dates: "JJ/MM/AAAA" or "AAAA-MM-JJ", day and month on one or two
// digits, blanks around ignored; "AAAA-MM" too when a whole month is allowed. Only days
// that exist are read (no 31/02). Nothing for any other text. Depends on nothing but
// its arguments.
std::optional<Date> lire_date(std::string_view texte, bool mois_permis = false);

// A stored timestamp: "YYYY-MM-DD", alone or followed by "T" (or a space) and "HH:MM",
// optionally ":SS" and a fraction of a second. The date part follows lire_date's rules.
struct Horodatage {
    Date date;
    int heure = 0, minute = 0, seconde = 0;
    bool avec_heure = false;
};
std::optional<Horodatage> lire_horodatage(std::string_view texte);

// The instant of a stored local timestamp (lire_horodatage's forms). Nothing for any
// other text.
std::optional<Instant> lire_iso(std::string_view texte);

}  // namespace horloge
