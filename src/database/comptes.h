#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/db.h"

// Accounts and failed logins, on the caller's scope. The rules (names, passwords, the
// last administrator, lock-outs) are core/auth's; here only the SQL.
namespace db::comptes {

struct Compte {
    std::int64_t id = 0;
    std::string nom_utilisateur;
    std::string role;
    bool doit_changer_mdp = false;
    std::optional<std::string> mdp_hash;
    std::optional<std::string> date_creation;
};

std::int64_t nombre(Curseur& cur);
std::int64_t nombre_admins(Curseur& cur);

// Every account's id and name as stored.
std::vector<std::pair<std::int64_t, std::string>> noms(Curseur& cur);

// Every account by role then name (no password digest read).
std::vector<Compte> tous(Curseur& cur);

// The first account (by id) whose folded name is `nom_cle`.
std::optional<Compte> par_cle(Curseur& cur, std::string_view nom_cle);
std::optional<Compte> par_id(Curseur& cur, std::int64_t id);

// The role of the account named exactly `nom_utilisateur`.
std::optional<std::string> role(Curseur& cur, const std::string& nom_utilisateur);

void inserer(Curseur& cur, const Compte& c, std::string_view nom_cle);
void changer_mdp(Curseur& cur, std::int64_t id, const std::string& mdp_hash, bool doit_changer);
void changer_role(Curseur& cur, std::int64_t id, std::string_view role);
void supprimer(Curseur& cur, std::int64_t id);

// Failed logins under the key `cle`: their count (0 without any), when the lock-out ends
// (nothing when none is set), a new count, and forgetting them.
std::int64_t echecs(Curseur& cur, const std::string& cle);
std::optional<std::string> fin_blocage(Curseur& cur, const std::string& cle);
void noter_echecs(Curseur& cur, const std::string& cle, std::int64_t echecs,
                  const std::string& date, const std::optional<std::string>& fin_blocage);
void effacer_echecs(Curseur& cur, const std::string& cle);

}  // namespace db::comptes
