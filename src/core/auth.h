#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/erreurs.h"
#include "database/db.h"

// User accounts, password storage and the login lock-out.
namespace auth {

// The only roles an account can have, in this order.
inline const std::vector<std::string> ROLES = {"admin", "vendeur"};
#ifdef POS_ITERATIONS_MDP
// The fuzzing build only: a few rounds, so that its seconds explore many inputs.
inline constexpr int ITERATIONS = POS_ITERATIONS_MDP;
#else
inline constexpr int ITERATIONS = 200000;  // PBKDF2-HMAC-SHA256 rounds
#endif
inline constexpr int MAX_ECHECS = 5;  // consecutive failures that lock a name
inline constexpr std::chrono::seconds DUREE_BLOCAGE{300};

// The authenticated user handed to the screens.
struct Utilisateur {
    std::int64_t id = 0;
    std::string nom_utilisateur;  // as stored, whatever case was typed
    std::string role;
    bool doit_changer_mdp = false;

    // The name to record as the author of a change, none when nobody is logged in.
    std::optional<std::string> auteur() const {
        if (nom_utilisateur.empty())
            return std::nullopt;
        return nom_utilisateur;
    }
};

// One account as listed on the users screen; the stored password is never part of it.
struct Compte {
    std::int64_t id = 0;
    std::string nom_utilisateur;
    std::string role;
    std::optional<std::string> date_creation;
    std::int64_t secondes_verrou = 0;  // lock-out left after failed logins (0: free)
};

// Raised while a name is locked, and by the failure that locks it.
class CompteVerrouille : public ErreurMetier {
public:
    explicit CompteVerrouille(std::int64_t secondes);
    std::int64_t secondes_restantes;
};

// "salt-hex:digest-hex" (97 characters). A fresh 16-byte salt is drawn when `sel` is
// empty.
std::string hacher_mdp(std::string_view mdp, std::span<const std::uint8_t> sel = {});

// True only when `stocke` is well formed and holds the digest of `mdp`. Never throws
// on a malformed value.
bool verifier_mdp(std::string_view mdp, const std::optional<std::string>& stocke);

// Creates "admin" and "vendeur" (password to change at first login) when no account
// exists at all.
void assurer_utilisateurs_defaut();

// The user on success, nothing on wrong credentials. Throws CompteVerrouille when the
// name's key is locked or when this failure locks it. A failure is stored before
// anything is reported; when it cannot be stored the login is refused (ErreurMetier),
// whatever the password. An unknown name takes as long as a known one.
std::optional<Utilisateur> authentifier(const std::optional<std::string>& nom_utilisateur,
                                        std::string_view mdp);

// Whole seconds of lock left for the name's key (0 when free or for an empty name).
std::int64_t etat_verrouillage(const std::optional<std::string>& nom_utilisateur);
// Failures counted for the name's key (0 when none or for an empty name).
std::int64_t nb_echecs(const std::optional<std::string>& nom_utilisateur);

// Every account, by role then name, in plain text order.
std::vector<Compte> lister_utilisateurs();

// Each of these throws ErreurMetier with the user's sentence before writing anything.
// Names are unique ignoring case; passwords have at least 4 characters. A forced change
// refuses the current password; any change clears the account's lock-out. A password an
// administrator chooses for someone else (a new account, a reset) is that person's to
// replace at the first login.
void creer_utilisateur(std::string_view nom_utilisateur, std::string_view mdp,
                       std::string_view role);
void changer_mdp(std::int64_t user_id, std::string_view nouveau_mdp);
void reinitialiser_mdp(std::int64_t user_id, std::string_view nouveau_mdp);
void changer_role(std::int64_t user_id, std::string_view role);
void supprimer_utilisateur(std::int64_t user_id);

namespace detail {
// The failure key: trimmed, every letter in lower case (accented capitals too).
std::string cle_echec(std::string_view nom);
// Minutes shown for a lock: seconds / 60 rounded half to even, at least 1.
std::int64_t minutes_affichees(std::int64_t secondes);
// Adds one failure to the key's row, locking it from MAX_ECHECS failures on.
void enregistrer_echec(db::Curseur& cur, const std::string& cle);
// Seconds from now to the key's lock end, fraction dropped; 0 when none or past.
std::int64_t secondes_de_blocage(db::Curseur& cur, const std::string& cle);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::minutes_affichees;

}  // namespace auth
