/*
 * Keeps the program's one clock and reads and writes its dates. `maintenant` returns the fixed
 * instant while a test holds one; otherwise it returns the system clock plus an offset in
 * milliseconds, which `caler` may set from another thread. Output goes through `localtime_r` and
 * `strftime`. Input is read in layers: `lire_date` reads the calendar part, `lire_horodatage` adds
 * the time fields, and `lire_iso` turns those fields into a local instant with `mktime`.
 */
#include "base/horloge.h"

#include <atomic>
#include <charconv>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace horloge {

namespace {
// When set, this replaces both the real clock and the server offset in `maintenant`.
std::optional<Instant> g_fixe;
// Set by the store's connections, possibly on a worker thread.
std::atomic<std::int64_t> g_decalage_ms{0};

}  // namespace

Instant maintenant() {
    // The offset is loaded on every call, so a new value from `caler` applies from the next read
    // on.
    return g_fixe ? *g_fixe : Clock::now() + std::chrono::milliseconds(g_decalage_ms.load());
}

void caler(std::chrono::milliseconds decalage) {
    g_decalage_ms.store(decalage.count());
}

std::chrono::milliseconds decalage() {
    return std::chrono::milliseconds(g_decalage_ms.load());
}

void fixer(Instant instant) {
    g_fixe = instant;
}

void fixer(std::string_view iso_local) {
    auto instant = lire_iso(iso_local);
    if (!instant)
        throw std::invalid_argument("horloge: date illisible");
    g_fixe = *instant;
}

std::optional<Instant> fixe() {
    return g_fixe;
}

void avancer(std::chrono::seconds duree) {
    // Starting from `maintenant` means a free clock becomes fixed at real time plus offset plus
    // `duree`, while a fixed one moves forward from where it stood.
    g_fixe = maintenant() + duree;
}

void liberer() {
    g_fixe.reset();
}

std::string formater(Instant instant, const char* format) {
    // Flooring to whole seconds drops the fraction instead of rounding, so 12:00:00.9 prints as
    // 12:00:00.
    std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm local{};
    localtime_r(&t, &local);
    char tampon[128];
    // `strftime` returns 0 when the result would not fit in 128 bytes, and the text is then empty.
    std::size_t n = std::strftime(tampon, sizeof tampon, format, &local);
    return std::string(tampon, n);
}

std::string iso(Instant instant) {
    return formater(instant, "%Y-%m-%dT%H:%M:%S");
}

std::string maintenant_iso() {
    return iso(maintenant());
}

std::string aujourdhui() {
    return formater(maintenant(), "%Y-%m-%d");
}

namespace {

// 1 to `max` decimal digits, nothing else.
bool nombre(std::string_view t, std::size_t min, std::size_t max, int& out) {
    if (t.size() < min || t.size() > max)
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    // All characters were checked as digits, and the callers ask for at most nine of them, so the
    // value fits an int and the result of `from_chars` is not checked.
    std::from_chars(t.data(), t.data() + t.size(), out);
    return true;
}

int jours_du_mois(int annee, int mois) {
    static constexpr int JOURS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian rule: 2024 and 2000 are leap years, 1900 is not, so February 2024 has
    // 29 days.
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    return JOURS[mois - 1] + (mois == 2 && bissextile ? 1 : 0);
}

bool existe(const Date& d) {
    if (d.annee < ANNEE_MIN || d.annee > ANNEE_MAX || d.mois < 1 || d.mois > 12)
        return false;
    // Day 0 means a whole month. The day forms of `lire_date` reject 0 before calling here, so
    // only "AAAA-MM" reaches this with 0.
    return d.jour == 0 || (d.jour >= 1 && d.jour <= jours_du_mois(d.annee, d.mois));
}

// The pieces of a text between its separators.
std::vector<std::string_view> morceaux(std::string_view t, char sep) {
    std::vector<std::string_view> m;
    std::size_t debut = 0;
    for (;;) {
        std::size_t fin = t.find(sep, debut);
        // With `npos` the length reaches to the end of the text. "12//2024" yields an empty middle
        // piece, which `nombre` refuses by its length.
        m.push_back(t.substr(debut, fin == std::string_view::npos ? fin : fin - debut));
        if (fin == std::string_view::npos)
            return m;
        debut = fin + 1;
    }
}

std::string deux(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

std::string Date::cle() const {
    std::string c = std::to_string(annee) + "-" + deux(mois);
    return jour == 0 ? c : c + "-" + deux(jour);
}

std::string Date::fr() const {
    std::string c = deux(mois) + "/" + std::to_string(annee);
    return jour == 0 ? c : deux(jour) + "/" + c;
}

std::optional<Date> lire_date(std::string_view t, bool mois_permis) {
    const auto debut = t.find_first_not_of(" \t\r\n");
    if (debut == std::string_view::npos)
        return std::nullopt;
    t = t.substr(debut, t.find_last_not_of(" \t\r\n") - debut + 1);
    Date d;
    bool lu = false;
    // A slash means day-first order ("5/3/2024"); any other text is read year-first with dashes.
    if (t.find('/') != std::string_view::npos) {
        auto m = morceaux(t, '/');
        lu = m.size() == 3 && nombre(m[0], 1, 2, d.jour) && nombre(m[1], 1, 2, d.mois) &&
             nombre(m[2], 4, 4, d.annee) && d.jour != 0;
    } else {
        auto m = morceaux(t, '-');
        // A two-piece text is accepted only when `mois_permis` is set: "2024-03" leaves `jour` at
        // 0.
        lu = (m.size() == 3 || (m.size() == 2 && mois_permis)) && nombre(m[0], 4, 4, d.annee) &&
             nombre(m[1], 1, 2, d.mois) &&
             (m.size() == 2 || (nombre(m[2], 1, 2, d.jour) && d.jour != 0));
    }
    if (!lu || !existe(d))
        return std::nullopt;
    return d;
}

std::optional<Horodatage> lire_horodatage(std::string_view t) {
    // The stored form only: two-digit month and day, no blanks.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-' || t.find_first_of(" \t") < 10)
        return std::nullopt;
    auto date = lire_date(t.substr(0, 10));
    if (!date)
        return std::nullopt;
    Horodatage h{*date};
    if (t.size() == 10)
        return h;
    h.avec_heure = true;
    if (t.size() < 16 || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' ||
        !nombre(t.substr(11, 2), 2, 2, h.heure) || !nombre(t.substr(14, 2), 2, 2, h.minute))
        return std::nullopt;
    if (t.size() > 16) {
        if (t.size() < 19 || t[16] != ':' || !nombre(t.substr(17, 2), 2, 2, h.seconde))
            return std::nullopt;
        if (t.size() > 19) {
            int ignore = 0;
            // A fraction of one to nine digits is checked and then discarded.
            if (t[19] != '.' || !nombre(t.substr(20), 1, 9, ignore))
                return std::nullopt;
        }
    }
    if (h.heure > 23 || h.minute > 59 || h.seconde > 59)
        return std::nullopt;
    return h;
}

std::optional<Instant> lire_iso(std::string_view t) {
    auto h = lire_horodatage(t);
    if (!h)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = h->date.annee - 1900;
    tm.tm_mon = h->date.mois - 1;
    tm.tm_mday = h->date.jour;
    tm.tm_hour = h->heure;
    tm.tm_min = h->minute;
    tm.tm_sec = h->seconde;
    // With -1, `mktime` decides from the local rules whether daylight saving time applies on that
    // date.
    tm.tm_isdst = -1;
    std::time_t t_local = std::mktime(&tm);
    if (t_local == static_cast<std::time_t>(-1))
        return std::nullopt;
    return Clock::from_time_t(t_local);
}

}  // namespace horloge
