#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// The shop's suppliers, on the caller's scope. The rules (a name is required, a supplier
// with receptions stays) are core/receptions'.
namespace db::fournisseurs {

struct Fournisseur {
    std::int64_t id = 0;
    std::string nom;
    std::optional<std::string> telephone;
    std::optional<std::string> note;
    std::string cree_le;
};

// Every supplier, in no particular order.
std::vector<Fournisseur> tous(Curseur& cur);
std::optional<Fournisseur> lire(Curseur& cur, std::int64_t id);

std::int64_t creer(Curseur& cur, const Fournisseur& f);
// False for an unknown id.
bool modifier(Curseur& cur, const Fournisseur& f);
// How many receptions name the supplier.
std::int64_t nombre_receptions(Curseur& cur, std::int64_t id);
void supprimer(Curseur& cur, std::int64_t id);

}  // namespace db::fournisseurs
