#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The shop's identity and receipt options, stored as key/value texts and laid over
// the configuration defaults.
namespace settings {

// The seven keys, in the order the overlay goes through them.
inline const std::vector<std::string> CLES = {
    "nom_boutique", "adresse", "telephone", "devise", "decimales", "pied_ticket", "largeur_ticket"};

// Largest number of decimals the overlay accepts: more would make every amount a wall
// of zeros.
inline constexpr std::int64_t DECIMALES_MAX = 20;

// Every stored key with its value. A table that cannot be read gives an empty mapping;
// failing to open the database is not caught.
std::map<std::string, std::string> get_all();

// A batch of values, written in the order given.
using Valeurs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Stores the batch in one scope (all or nothing), in its order. Keys outside CLES are
// skipped; an absent value is stored as empty text.
void set_many(const Valeurs& valeurs);

// Whether a shop name that is not blank is stored.
bool est_configure();

// Lays the accepted stored values over the configuration values.
void charger_dans_config();

}  // namespace settings
