#include "base/horloge.h"

#include <charconv>
#include <ctime>
#include <stdexcept>

namespace horloge {

namespace {
std::optional<Instant> g_fixe;

bool lire_entier(std::string_view t, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > t.size())
        return false;
    for (std::size_t i = pos; i < pos + n; ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    std::from_chars(t.data() + pos, t.data() + pos + n, out);
    return true;
}
}  // namespace

Instant maintenant() {
    return g_fixe ? *g_fixe : Clock::now();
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
    g_fixe = maintenant() + duree;
}

void liberer() {
    g_fixe.reset();
}

std::string formater(Instant instant, const char* format) {
    std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm local{};
    localtime_r(&t, &local);
    char tampon[128];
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

std::optional<Instant> lire_iso(std::string_view t) {
    std::tm tm{};
    int an, mois, jour, h = 0, mi = 0, s = 0;
    if (!lire_entier(t, 0, 4, an) || t.size() < 10 || t[4] != '-' || t[7] != '-' ||
        !lire_entier(t, 5, 2, mois) || !lire_entier(t, 8, 2, jour))
        return std::nullopt;
    if (t.size() != 10) {
        if (t.size() != 19 || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':' ||
            !lire_entier(t, 11, 2, h) || !lire_entier(t, 14, 2, mi) || !lire_entier(t, 17, 2, s))
            return std::nullopt;
    }
    // The clock's instants span 1678 to 2261 only: years past ANNEE_MIN..ANNEE_MAX are
    // refused rather than overflowed.
    if (an < ANNEE_MIN || an > ANNEE_MAX || mois < 1 || mois > 12 || jour < 1 || jour > 31 ||
        h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    tm.tm_year = an - 1900;
    tm.tm_mon = mois - 1;
    tm.tm_mday = jour;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    std::time_t t_local = std::mktime(&tm);
    if (t_local == static_cast<std::time_t>(-1))
        return std::nullopt;
    return Clock::from_time_t(t_local);
}

}  // namespace horloge
