/*
 * Reports on the link to the database server. serveur_perdu and repond tell a lost connection
 * apart from any other database error, and hote gives the server's host from config::BASE for
 * display. detail::hote_de parses the address by hand and never shows credentials or a port.
 */
#include "core/liaison.h"

#include <charconv>

#include "base/config.h"
#include "database/db.h"
#include "database/erreur_base.h"
#include "database/magasin.h"

namespace liaison {

namespace {

// %XX escapes of a URI component decoded; a broken escape is kept as it is.
std::string decoder(std::string_view s) {
    std::string sortie;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned int octet = 0;
        // An escape needs two characters after the '%': "%2F" becomes '/', while a trailing "%4"
        // or a non-hex "%4g" fails the checks and is copied as it is.
        if (s[i] == '%' && i + 2 < s.size()) {
            const char* debut = s.data() + i + 1;
            const auto [fin, ec] = std::from_chars(debut, debut + 2, octet, 16);
            if (ec == std::errc() && fin == debut + 2) {
                sortie += static_cast<char>(octet);
                i += 2;
                continue;
            }
        }
        sortie += s[i];
    }
    return sortie;
}

}  // namespace

// True only for a db::ErreurBase of genre connexion_perdue; any other exception, database or not,
// gives false.
bool serveur_perdu(const std::exception& e) {
    auto b = dynamic_cast<const db::ErreurBase*>(&e);
    return b && b->genre() == db::ErreurBase::Genre::connexion_perdue;
}

// An empty config::BASE gives an empty host, not "localhost".
std::string hote() {
    return config::BASE.empty() ? std::string() : detail::hote_de(config::BASE);
}

// Only a lost connection answers false; any other database error is thrown again to the caller.
bool repond() {
    try {
        db::magasin::sonder();
        return true;
    } catch (const db::ErreurBase& e) {
        if (e.genre() == db::ErreurBase::Genre::connexion_perdue)
            return false;
        throw;
    }
}

namespace detail {

std::string hote_de(std::string_view adresse) {
    const auto schema = adresse.find("://");
    if (schema == std::string_view::npos)
        return {};
    std::string_view reste = adresse.substr(schema + 3);
    const auto requete = reste.find('?');
    const std::string_view parametres =
        requete == std::string_view::npos ? std::string_view() : reste.substr(requete + 1);
    // The authority ends at whichever of '/' or '?' comes first; npos, being the largest value,
    // loses to any one found.
    std::string_view autorite = reste.substr(0, std::min(reste.find('/'), requete));
    // user[:password]@ goes: only the host is shown.
    if (const auto at = autorite.rfind('@'); at != std::string_view::npos)
        autorite = autorite.substr(at + 1);
    // The port goes too (an IPv6 host keeps its brackets' content).
    std::string_view h = autorite;
    if (!h.empty() && h.front() == '[') {
        h = h.substr(1, h.find(']') - 1);
    } else if (const auto deux_points = h.find(':'); deux_points != std::string_view::npos) {
        h = h.substr(0, deux_points);
    }
    if (!h.empty())
        return decoder(h);
    // A host given as a parameter (a socket folder, most often).
    std::size_t debut = 0;
    // With no host in the authority, the first "host=" parameter wins and is decoded, e.g.
    // "host=%2Ftmp" gives "/tmp"; with none at all, "localhost".
    while (debut < parametres.size()) {
        const auto fin = std::min(parametres.find('&', debut), parametres.size());
        const std::string_view p = parametres.substr(debut, fin - debut);
        if (p.starts_with("host="))
            return decoder(p.substr(5));
        debut = fin + 1;
    }
    return "localhost";
}

}  // namespace detail

}  // namespace liaison
