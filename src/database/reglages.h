#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "database/db.h"

// The `settings` table: one text value per key, the shop's and the program's own, read and
// written within the caller's scope.
namespace db::reglages {

// Every key with its value (NULL as "").
std::map<std::string, std::string> tous(Curseur& cur);

// The value of `cle`, or nothing when it is not stored (or NULL).
std::optional<std::string> lire(Curseur& cur, std::string_view cle);

// Stores `valeur` under `cle`, in place of the former one.
void ecrire(Curseur& cur, std::string_view cle, std::string_view valeur);

// Removes `cle`.
void effacer(Curseur& cur, std::string_view cle);

}  // namespace db::reglages
