/*
 * Reads the shop's settings as key/value texts from the database, writes batches of known keys in
 * one scope, and lays accepted values over the configuration defaults. get_all feeds both
 * est_configure and charger_dans_config. A stored value that is rejected leaves its configuration
 * value as it was.
 */
#include "core/settings.h"

#include <algorithm>
#include <charconv>

#include "base/config.h"
#include "base/texte.h"
#include "database/db.h"
#include "database/reglages.h"

namespace settings {

namespace {

bool cle_connue(const std::string& cle) {
    return std::find(CLES.begin(), CLES.end(), cle) != CLES.end();
}

// One or more digits 0-9 once trimmed, and a count of decimals a number can carry.
std::optional<std::int64_t> lire_decimales(const std::string& valeur) {
    const std::string t = texte::trim(valeur);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t n = 0;
    // Only digits reach here, so a number too large for int64 fails with out_of_range and is
    // refused. For example " 3 " gives 3, while "21" is refused because it exceeds DECIMALES_MAX.
    auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || fin != t.data() + t.size() || n > DECIMALES_MAX)
        return std::nullopt;
    return n;
}

}  // namespace

std::map<std::string, std::string> get_all() {
    // No readable table: nothing stored. The whole scope is let go, since a server gives up
    // the transaction a failed statement was part of.
    try {
        return db::db_lecture([](db::Curseur& cur) { return db::reglages::tous(cur); });
    } catch (const db::ErreurBase&) {
        return {};
    }
}

void set_many(const Valeurs& valeurs) {
    db::db_cursor([&](db::Curseur& cur) {
        for (const auto& [cle, valeur] : valeurs) {
            // An unknown key is skipped and the rest of the batch is still written.
            if (!cle_connue(cle))
                continue;
            db::reglages::ecrire(cur, cle, valeur.value_or(""));
        }
    });
}

bool est_configure() {
    auto valeurs = get_all();
    auto it = valeurs.find("nom_boutique");
    return it != valeurs.end() && !texte::est_blanc(it->second);
}

void charger_dans_config() {
    const auto valeurs = get_all();
    auto stockee = [&](const char* cle) -> const std::string* {
        auto it = valeurs.find(cle);
        return it == valeurs.end() ? nullptr : &it->second;
    };
    // A blank name or currency is ignored, so the default stays; a kept value is trimmed.
    if (auto v = stockee("nom_boutique"); v && !texte::est_blanc(*v))
        config::NOM_BOUTIQUE = texte::trim(*v);
    // Address, phone and footer are taken untrimmed, even when blank, so an empty stored value
    // clears the default.
    if (auto v = stockee("adresse"))
        config::ADRESSE_BOUTIQUE = *v;
    if (auto v = stockee("telephone"))
        config::TEL_BOUTIQUE = *v;
    if (auto v = stockee("devise"); v && !texte::est_blanc(*v))
        config::DEVISE = texte::trim(*v);
    if (auto v = stockee("decimales")) {
        if (auto n = lire_decimales(*v))
            config::DECIMALES = *n;
    }
    if (auto v = stockee("pied_ticket"))
        config::PIED_TICKET = *v;
    if (auto v = stockee("largeur_ticket")) {
        const std::string t = texte::trim(*v);
        // Any other width, such as "70", keeps the configured width.
        if (t == "58" || t == "80")
            config::LARGEUR_TICKET_MM = t == "58" ? 58 : 80;
    }
}

}  // namespace settings
