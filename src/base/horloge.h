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

// Years a date may carry; outside them a date reads as no date.
inline constexpr int ANNEE_MIN = 1900;
inline constexpr int ANNEE_MAX = 2200;

// Reads a local "YYYY-MM-DDTHH:MM:SS" (also with a space instead of "T", or a date
// alone), years ANNEE_MIN to ANNEE_MAX. Returns nothing for any other text.
std::optional<Instant> lire_iso(std::string_view texte);

}  // namespace horloge
