/*
 * Stores each password as a hex salt and a hex PBKDF2-HMAC-SHA256 digest joined by a colon, and
 * compares digests with CRYPTO_memcmp. Logins are guarded by a failure count per name, kept in the
 * store. A login first reads the lock in one scope. A second scope then records a failure, checks
 * the password and erases the failures on success, so every attempt is written before it is
 * answered. Accounts are looked up by the name lowered in ASCII only, and failures by the fuller
 * lowering of cle_echec. Each account change runs its checks and its write inside one db_cursor
 * scope.
 */
#include "core/auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base/config.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/comptes.h"

namespace auth {

namespace {

// The 16 salt bytes and 32 digest bytes become 32 and 64 hex digits. With the colon, that makes 97
// characters.
constexpr std::size_t TAILLE_SEL = 16;
constexpr std::size_t TAILLE_EMPREINTE = 32;

// A well-formed stored value that no password is expected to match: checked against for
// names without an account.
const std::string EMPREINTE_FACTICE =
    "5f1c0e9a7d3b2c4e6a8f0b1d3e5c7a9b:"
    "0000000000000000000000000000000000000000000000000000000000000000";

// The account's name as another one would collide with it: trimmed, case folded.
bool nom_pris(db::Curseur& cur, const std::string& nom, std::optional<std::int64_t> sauf = {}) {
    // The candidate name is lowered but not trimmed, so callers must pass a trimmed name; stored
    // names are trimmed and lowered before the comparison. sauf excludes one account's own row,
    // with -1 standing for none.
    const std::string cle = texte::minuscules(nom);
    for (const auto& [id, existant] : db::comptes::noms(cur))
        if (id != sauf.value_or(-1) && texte::minuscules(texte::trim(existant)) == cle)
            return true;
    return false;
}

void exiger_longueur(std::string_view mdp) {
    // Counted in code points: "éééé" (8 bytes) passes, "abc" does not.
    if (texte::longueur(mdp) < 4)
        throw ErreurMetier("Le mot de passe doit faire au moins 4 caractères.");
}

std::string message_blocage(std::int64_t secondes) {
    // 300 seconds gives "5 minutes", and 45 seconds gives "1 minute".
    std::int64_t minutes = detail::minutes_affichees(secondes);
    return "Compte temporairement bloqué après " + std::to_string(MAX_ECHECS) +
           " tentatives. Réessayez dans " + std::to_string(minutes) + " minute" +
           (minutes > 1 ? "s" : "") + ".";
}

std::string hex(std::span<const std::uint8_t> octets) {
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string out;
    out.reserve(octets.size() * 2);
    for (std::uint8_t o : octets) {
        out += CHIFFRES[o >> 4];
        out += CHIFFRES[o & 0x0F];
    }
    return out;
}

int valeur_hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Pairs of hex digits (either case); nothing for any other text.
std::optional<std::vector<std::uint8_t>> lire_hex(std::string_view t) {
    // Odd lengths are refused. An empty text gives an empty vector, not nothing, so a stored value
    // that starts with ':' is checked with an empty salt.
    if (t.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> octets;
    octets.reserve(t.size() / 2);
    // The even length guarantees that t[i + 1] exists.
    for (std::size_t i = 0; i < t.size(); i += 2) {
        int haut = valeur_hex(t[i]);
        int bas = valeur_hex(t[i + 1]);
        if (haut < 0 || bas < 0)
            return std::nullopt;
        octets.push_back(static_cast<std::uint8_t>(haut * 16 + bas));
    }
    return octets;
}

// Lower-case hex of the PBKDF2-HMAC-SHA256 digest of the password with this salt.
std::string empreinte_hex(std::string_view mdp, std::span<const std::uint8_t> sel) {
    std::array<std::uint8_t, TAILLE_EMPREINTE> empreinte{};
    static const std::uint8_t AUCUN = 0;  // OpenSSL wants a pointer even for 0 bytes
    // A default string_view may hold a null data pointer, so an empty literal is passed instead.
    const char* pass = mdp.empty() ? "" : mdp.data();
    const std::uint8_t* salt = sel.empty() ? &AUCUN : sel.data();
    // PBKDF2 returns 1 on success; a failure throws std::runtime_error rather than ErreurMetier.
    if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(mdp.size()), salt, static_cast<int>(sel.size()),
                          ITERATIONS, EVP_sha256(), static_cast<int>(empreinte.size()),
                          empreinte.data()) != 1) {
        throw std::runtime_error("Échec du calcul de l'empreinte du mot de passe.");
    }
    std::string texte = hex(empreinte);
    // The raw digest is wiped from the stack array once its hex copy exists.
    OPENSSL_cleanse(empreinte.data(), empreinte.size());
    return texte;
}

Utilisateur utilisateur_de(const db::comptes::Compte& c) {
    return Utilisateur{c.id, c.nom_utilisateur, c.role, c.doit_changer_mdp};
}

// An exact, case-sensitive match against ROLES, so "Admin" is refused.
bool role_valide(std::string_view role) {
    return std::find(ROLES.begin(), ROLES.end(), role) != ROLES.end();
}

// Hashes with a fresh salt and stores the name as given, keyed by its ASCII-lowered form, which is
// the key authentifier looks up.
void inserer_compte(db::Curseur& cur, std::string_view nom, std::string_view mdp,
                    std::string_view role, bool doit_changer, const std::string& date) {
    db::comptes::Compte c;
    c.nom_utilisateur = std::string(nom);
    c.mdp_hash = hacher_mdp(mdp);
    c.role = std::string(role);
    c.doit_changer_mdp = doit_changer;
    c.date_creation = date;
    db::comptes::inserer(cur, c, texte::minuscules_ascii(nom));
}

}  // namespace

CompteVerrouille::CompteVerrouille(std::int64_t secondes)
    : ErreurMetier(message_blocage(secondes)), secondes_restantes(secondes) {}

std::string hacher_mdp(std::string_view mdp, std::span<const std::uint8_t> sel) {
    // frais is filled only when no salt is given; sel then points into it, and frais lives until
    // the hash is built.
    std::array<std::uint8_t, TAILLE_SEL> frais{};
    if (sel.empty()) {
        if (RAND_bytes(frais.data(), static_cast<int>(frais.size())) != 1)
            throw std::runtime_error("Source d'aléa indisponible.");
        sel = frais;
    }
    return hex(sel) + ":" + empreinte_hex(mdp, sel);
}

bool verifier_mdp(std::string_view mdp, const std::optional<std::string>& stocke) {
    if (!stocke)
        return false;
    const std::string& valeur = *stocke;
    // Exactly one colon is required; a value like "a:b:c" or one without a colon is refused before
    // any derivation.
    std::size_t deux_points = valeur.find(':');
    if (deux_points == std::string::npos || valeur.find(':', deux_points + 1) != std::string::npos)
        return false;
    auto sel = lire_hex(std::string_view(valeur).substr(0, deux_points));
    if (!sel)
        return false;
    // The salt part may use either case. The digest part is compared byte for byte with lower-case
    // hex, so an upper-case digest never matches.
    std::string_view attendue = std::string_view(valeur).substr(deux_points + 1);
    std::string calculee = empreinte_hex(mdp, *sel);
    // CRYPTO_memcmp reads both buffers for the given length: equal lengths only.
    if (attendue.size() != calculee.size())
        return false;
    return CRYPTO_memcmp(attendue.data(), calculee.data(), calculee.size()) == 0;
}

void assurer_utilisateurs_defaut() {
    db::db_cursor([](db::Curseur& cur) {
        // Runs only when no account exists at all.
        if (db::comptes::nombre(cur) > 0)
            return;
        const std::string maintenant = horloge::maintenant_iso();
        inserer_compte(cur, "admin", config::MDP_INITIAL_ADMIN, "admin", true, maintenant);
        inserer_compte(cur, "vendeur", config::MDP_INITIAL_VENDEUR, "vendeur", true, maintenant);
    });
}

std::optional<Utilisateur> authentifier(const std::optional<std::string>& nom_utilisateur,
                                        std::string_view mdp) {
    const std::string nom = texte::trim(nom_utilisateur.value_or(""));
    const std::string cle = detail::cle_echec(nom);

    // A locked name is refused here, in a read-only scope, before any failure is counted or any
    // derivation is paid for.
    std::int64_t restant =
        db::db_lecture([&](db::Curseur& cur) { return detail::secondes_de_blocage(cur, cle); });
    if (restant > 0)
        throw CompteVerrouille(restant);

    struct Issue {
        std::optional<Utilisateur> utilisateur;
        bool vient_de_bloquer = false;
    };
    Issue issue;
    try {
        issue = db::db_cursor([&](db::Curseur& cur) {
            // The failure is counted before the password is even looked at, and taken
            // back on success: a store that cannot record it lets nobody in, so guessing
            // is never free.
            detail::enregistrer_echec(cur, cle);
            // Looked up by the ASCII-lowered name, the key inserer_compte stored, so "ADMIN" finds
            // "admin".
            auto ligne = db::comptes::par_cle(cur, texte::minuscules_ascii(nom));
            // An unknown name costs one derivation too: the answer's delay tells nothing.
            const bool bon =
                verifier_mdp(mdp, ligne ? ligne->mdp_hash : std::optional(EMPREINTE_FACTICE));
            // The dummy value never stands in for a row: an unknown name fails even if the dummy
            // value matched.
            if (ligne && bon) {
                // Success erases the whole count, including the failure recorded a moment ago.
                db::comptes::effacer_echecs(cur, cle);
                return Issue{utilisateur_de(*ligne), false};
            }
            // The lock read here was written by enregistrer_echec in this same scope. With four
            // failures on record, the fifth sets the lock end 300 seconds ahead, so the time left
            // is positive.
            return Issue{std::nullopt, detail::secondes_de_blocage(cur, cle) > 0};
        });
    } catch (const db::ErreurBase& e) {
        throw ErreurMetier(
            "Connexion refusée : la base de données ne peut pas enregistrer la tentative (" +
            std::string(e.what()) +
            "). Vérifiez l'espace disque et les droits du dossier de données, puis réessayez.");
    }
    // The scope has committed: the failure is on record before it is reported.
    if (issue.vient_de_bloquer)
        throw CompteVerrouille(DUREE_BLOCAGE.count());
    return issue.utilisateur;
}

std::int64_t etat_verrouillage(const std::optional<std::string>& nom_utilisateur) {
    // An empty or blank name gives an empty key and is answered with 0 without reading the store.
    const std::string cle = detail::cle_echec(nom_utilisateur.value_or(""));
    if (cle.empty())
        return 0;
    return db::db_lecture([&](db::Curseur& cur) { return detail::secondes_de_blocage(cur, cle); });
}

std::int64_t nb_echecs(const std::optional<std::string>& nom_utilisateur) {
    const std::string cle = detail::cle_echec(nom_utilisateur.value_or(""));
    if (cle.empty())
        return 0;
    return db::db_lecture([&](db::Curseur& cur) { return db::comptes::echecs(cur, cle); });
}

std::vector<Compte> lister_utilisateurs() {
    return db::db_lecture([](db::Curseur& cur) {
        std::vector<Compte> comptes;
        for (db::comptes::Compte& c : db::comptes::tous(cur))
            comptes.push_back(Compte{c.id, std::move(c.nom_utilisateur), std::move(c.role),
                                     std::move(c.date_creation)});
        // Each lock is read in the same read scope, keyed by cle_echec of the stored name.
        for (Compte& c : comptes)
            c.secondes_verrou =
                detail::secondes_de_blocage(cur, detail::cle_echec(c.nom_utilisateur));
        return comptes;
    });
}

void creer_utilisateur(std::string_view nom_utilisateur, std::string_view mdp,
                       std::string_view role) {
    const std::string nom = texte::trim(nom_utilisateur);
    // All argument checks run before the store is opened; only the uniqueness check needs the
    // store.
    if (nom.empty() || mdp.empty())
        throw ErreurMetier("Nom d'utilisateur et mot de passe obligatoires.");
    exiger_longueur(mdp);
    if (!role_valide(role))
        throw ErreurMetier("Rôle invalide.");
    db::db_cursor([&](db::Curseur& cur) {
        // Logins ignore case: "Admin" beside "admin" would share one lock-out and
        // log in as whichever came first.
        if (nom_pris(cur, nom))
            throw ErreurMetier("Le nom « " + nom + " » est déjà pris.");
        // Created with doit_changer_mdp set, in the same scope as the uniqueness check.
        inserer_compte(cur, nom, mdp, role, true, horloge::maintenant_iso());
    });
}

namespace {

void remplacer_mdp(std::int64_t user_id, std::string_view nouveau_mdp, bool a_changer) {
    exiger_longueur(nouveau_mdp);
    // The derivation runs before the write scope opens. An unknown user id then writes nothing and
    // raises no error.
    const std::string stocke = hacher_mdp(nouveau_mdp);
    db::db_cursor([&](db::Curseur& cur) {
        auto compte = db::comptes::par_id(cur, user_id);
        if (!compte)
            return;
        // The forced change exists to retire the default password: keeping it is refused.
        if (compte->doit_changer_mdp && verifier_mdp(nouveau_mdp, compte->mdp_hash))
            throw ErreurMetier("Le nouveau mot de passe doit être différent de l'actuel.");
        db::comptes::changer_mdp(cur, user_id, stocke, a_changer);
        // A new password given by an administrator lifts the lock-out at once.
        db::comptes::effacer_echecs(cur, detail::cle_echec(compte->nom_utilisateur));
    });
}

}  // namespace

// A user's own change clears the forced-change flag.
void changer_mdp(std::int64_t user_id, std::string_view nouveau_mdp) {
    remplacer_mdp(user_id, nouveau_mdp, false);
}

// A reset sets the flag again, so the user must replace the password the administrator chose.
void reinitialiser_mdp(std::int64_t user_id, std::string_view nouveau_mdp) {
    remplacer_mdp(user_id, nouveau_mdp, true);
}

void changer_role(std::int64_t user_id, std::string_view role) {
    if (!role_valide(role))
        throw ErreurMetier("Rôle invalide.");
    db::db_cursor([&](db::Curseur& cur) {
        auto actuel = db::comptes::par_id(cur, user_id);
        // Demoting is refused only for the last administrator: the count includes this account, so
        // with one left it is 1.
        if (actuel && actuel->role == "admin" && role != "admin" &&
            db::comptes::nombre_admins(cur) <= 1)
            throw ErreurMetier("Impossible : c'est le dernier administrateur.");
        db::comptes::changer_role(cur, user_id, role);
    });
}

void supprimer_utilisateur(std::int64_t user_id) {
    db::db_cursor([&](db::Curseur& cur) {
        auto compte = db::comptes::par_id(cur, user_id);
        // The same guard as in changer_role, applied before the row is deleted.
        if (compte && compte->role == "admin" && db::comptes::nombre_admins(cur) <= 1)
            throw ErreurMetier("Impossible de supprimer le dernier administrateur.");
        db::comptes::supprimer(cur, user_id);
    });
}

namespace detail {

std::string cle_echec(std::string_view nom) {
    // " Émile " gives "émile": accented capitals are lowered too, unlike in the account key.
    return texte::minuscules(texte::trim(nom));
}

std::int64_t minutes_affichees(std::int64_t secondes) {
    // Rounds half to even on the seconds past the minute: 90 gives 2 (1 is odd), 150 gives 2 (2 is
    // even), and 29 gives 0, raised to 1.
    std::int64_t quotient = secondes / 60;
    std::int64_t reste = secondes % 60;
    if (reste > 30 || (reste == 30 && quotient % 2 != 0))
        ++quotient;
    return std::max<std::int64_t>(quotient, 1);
}

void enregistrer_echec(db::Curseur& cur, const std::string& cle) {
    const horloge::Instant maintenant = horloge::maintenant();
    // The count keeps growing past MAX_ECHECS, and nothing here resets it when a lock ends. So
    // once a lock runs out, the next failure locks the name again at once.
    const std::int64_t echecs = db::comptes::echecs(cur, cle) + 1;
    std::optional<std::string> fin_blocage;
    if (echecs >= MAX_ECHECS)
        fin_blocage = horloge::iso(maintenant + DUREE_BLOCAGE);
    db::comptes::noter_echecs(cur, cle, echecs, horloge::iso(maintenant), fin_blocage);
}

std::int64_t secondes_de_blocage(db::Curseur& cur, const std::string& cle) {
    auto fin = db::comptes::fin_blocage(cur, cle);
    // A missing or unreadable end reads as no lock.
    if (!fin)
        return 0;
    auto instant = horloge::lire_iso(*fin);
    if (!instant)
        return 0;
    // duration_cast truncates, so 299.8 seconds left shows as 299; an end already past gives 0.
    auto restant =
        std::chrono::duration_cast<std::chrono::seconds>(*instant - horloge::maintenant());
    return restant.count() > 0 ? restant.count() : 0;
}

}  // namespace detail

}  // namespace auth
