/*
 * Tests for password hashing, the login lock-out and account management in auth. A stored password
 * is "salt:digest" in lower-case hex; tests compare it with a digest derived elsewhere and check
 * that malformed values never verify. Lock-out tests fix the clock and move it forward to walk a
 * name through the free, counting, locked and lapsed states, and read login_attempts directly to
 * see what was stored. Account tests insert users straight into the store with one shared hash, so
 * only the hashing tests pay for new derivations. One test holds the store's write lock from
 * another connection to show that a login is refused when its failure cannot be recorded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include <SQLiteCpp/SQLiteCpp.h>

#include "base/config.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/auth.h"
#include "database/db.h"
#include "database/pg_connexion.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

using namespace std::chrono_literals;
using auth::CompteVerrouille;

// Each derivation costs ~45 ms: one stored value of "secret" serves every test that
// only needs an account to exist.
const std::string& hash_secret() {
    // A function-local static is built once, on first use, and the language makes that first use
    // thread-safe; every later call returns the same string.
    static const std::string h = auth::hacher_mdp("secret");
    return h;
}

// An account written straight into the store, without paying for a new hash.
std::int64_t ajouter_compte(const std::string& nom, const std::string& role = "vendeur",
                            int doit_changer = 0) {
    // nom_cle gets the name passed through texte::minuscules_ascii, the key logins are matched on.
    // The creation date is fixed so these accounts never depend on the clock.
    return db::db_cursor([&](db::Curseur& cur) {
        return cur.inserer(
            "INSERT INTO users (nom_utilisateur, mdp_hash, role, doit_changer_mdp, date_creation,"
            " nom_cle) VALUES (?, ?, ?, ?, '2024-01-01T08:00:00', ?) RETURNING id",
            nom, hash_secret(), role, doit_changer, texte::minuscules_ascii(nom));
    });
}

// The lock state of a key, read straight from the store.
struct Tentatives {
    std::int64_t echecs;
    std::optional<std::string> verrouille_jusqu_a;
};
std::optional<Tentatives> ligne_tentatives(const std::string& cle) {
    // Returns nullopt when the key has no row, which is what a successful login leaves behind.
    return db::db_cursor([&](db::Curseur& cur) -> std::optional<Tentatives> {
        auto l = cur.un("SELECT * FROM login_attempts WHERE nom_utilisateur = ?", cle);
        if (!l)
            return std::nullopt;
        return Tentatives{l->entier("echecs"), l->texte_opt("verrouille_jusqu_a")};
    });
}

// Runs a login that must raise CompteVerrouille; returns its seconds.
std::int64_t secondes_du_blocage(const std::optional<std::string>& nom, const std::string& mdp) {
    // A normal return or a nullopt from authentifier is a test failure here; -1 is then returned
    // so the caller's own comparison fails too.
    try {
        auth::authentifier(nom, mdp);
    } catch (const CompteVerrouille& e) {
        return e.secondes_restantes;
    }
    ADD_FAILURE() << "CompteVerrouille attendu pour " << nom.value_or("(aucun)");
    return -1;
}

std::string message_erreur(const std::function<void()>& action) {
    // "(aucune erreur)" marks a missing refusal and differs from every expected message.
    try {
        action();
    } catch (const ErreurMetier& e) {
        return e.what();
    }
    return "(aucune erreur)";
}

// ---------------------------------------------------------------- passwords

TEST(MotDePasse, DigestMatchesAnIndependentDerivation) {
    // Computed apart with another PBKDF2 implementation (the openssl kdf command and
    // Python's hashlib agree): password "Clé-Boutique 2024", salt bytes 00..0f.
    std::vector<std::uint8_t> sel(16);
    // Salt bytes are 0, 1, …, 15, matching the independent derivation.
    for (std::uint8_t i = 0; i < 16; ++i)
        sel[i] = i;
    // The salt appears as hex before the colon and the digest after it.
    EXPECT_EQ(auth::hacher_mdp("Clé-Boutique 2024", sel),
              "000102030405060708090a0b0c0d0e0f:"
              "0202ad65ad6b74a98d844205b128f5ee0b33ed695a63499c7e09b83c8147e74b");
}

TEST(MotDePasse, FreshValueHasItsFormAndVerifies) {
    const std::string a = hash_secret();
    const std::string b = auth::hacher_mdp("secret");
    // 16 salt bytes give 32 hex characters and a 32-byte digest gives 64, plus the colon: 97
    // characters.
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}:[0-9a-f]{64}")));
    EXPECT_EQ(a.size(), 97u);
    // Two hashes of the same password carry different salts.
    EXPECT_NE(a.substr(0, 32), b.substr(0, 32)) << "a new salt for every hash";
    EXPECT_TRUE(auth::verifier_mdp("secret", a));
    EXPECT_FALSE(auth::verifier_mdp("Secret", a));
}

TEST(MotDePasse, MalformedStoredValuesNeverVerify) {
    const std::string& bon = hash_secret();
    const std::string sel = bon.substr(0, 32);
    const std::string empreinte = bon.substr(33);
    // The digest in upper case: verifier_mdp must refuse it, so only lower-case hex is accepted.
    std::string majuscules = empreinte;
    for (char& c : majuscules)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::vector<std::pair<const char*, std::optional<std::string>>> cas = {
        {"absent", std::nullopt},
        {"vide", ""},
        {"sans deux-points", sel + empreinte},
        {"deux deux-points", sel + ":" + empreinte + ":"},
        {"deux-points au milieu du sel",
         sel.substr(0, 16) + ":" + sel.substr(16) + ":" + empreinte},
        {"sel non hexadécimal", "zz" + sel.substr(2) + ":" + empreinte},
        {"sel de longueur impaire", sel.substr(1) + ":" + empreinte},
        {"empreinte vide", sel + ":"},
        {"empreinte tronquée", sel + ":" + empreinte.substr(0, 63)},
        {"empreinte allongée", sel + ":" + empreinte + "0"},
        {"empreinte en majuscules", sel + ":" + majuscules},
        {"deux-points seuls", ":"},
    };
    for (const auto& [nom, stocke] : cas) {
        // accepte starts true, so a throwing call also fails the next expectation.
        bool accepte = true;
        EXPECT_NO_THROW(accepte = auth::verifier_mdp("secret", stocke)) << nom;
        EXPECT_FALSE(accepte) << nom;
    }
}

TEST(MotDePasse, EmptySaltPartIsAValidSalt) {
    // Derived apart: empty password, empty salt.
    EXPECT_TRUE(auth::verifier_mdp(
        "", std::string(":bdc93b20887580a86bedb4d5f69ccf5aa6951d091ca16fd6055cc2894983efcc")));
}

// ---------------------------------------------------------------- lock-out

TEST(Blocage, MinutesShownRoundHalfToEvenAtLeastOne) {
    // Seconds are shown as minutes rounded half to even, at least one: 270 s = 4.5 → 4, 150 s =
    // 2.5 → 2, 90 s = 1.5 → 2, 299 s ≈ 4.98 → 5, 31 s ≈ 0.52 → 1, and 20 s ≈ 0.33 → 0, raised to 1
    // with the singular "minute".
    const std::vector<std::pair<std::int64_t, std::string>> cas = {
        {300, "5 minutes"}, {299, "5 minutes"}, {270, "4 minutes"}, {150, "2 minutes"},
        {90, "2 minutes"},  {31, "1 minute."},  {20, "1 minute."},
    };
    for (const auto& [secondes, attendu] : cas) {
        CompteVerrouille e(secondes);
        EXPECT_EQ(e.secondes_restantes, secondes);
        EXPECT_THAT(e.what(), testing::HasSubstr("Réessayez dans " + attendu)) << secondes;
    }
    EXPECT_STREQ(CompteVerrouille(300).what(),
                 "Compte temporairement bloqué après 5 tentatives. Réessayez dans 5 minutes.");
    EXPECT_STREQ(CompteVerrouille(20).what(),
                 "Compte temporairement bloqué après 5 tentatives. Réessayez dans 1 minute.");
    // A CompteVerrouille is shown like any other broken rule.
    EXPECT_THROW(throw CompteVerrouille(60), ErreurMetier);
}

class Authentification : public test::AvecBase {
protected:
    // A fixed clock makes lock ends exact strings, e.g. five minutes after 10:00:00 is
    // "2024-03-10T10:05:00".
    void SetUp() override { horloge::fixer("2024-03-10T10:00:00"); }
};

TEST_F(Authentification, LockOutStatesFollowTheClock) {
    ajouter_compte("caisse");

    // free -> counting -> free again on success
    EXPECT_EQ(auth::nb_echecs("caisse"), 0);
    for (int i = 1; i <= 4; ++i) {
        // The first four failures return nullopt, count up, and leave no lock.
        EXPECT_EQ(auth::authentifier("caisse", "faux"), std::nullopt);
        EXPECT_EQ(auth::nb_echecs("caisse"), i);
        EXPECT_EQ(auth::etat_verrouillage("caisse"), 0);
    }
    // A success resets the count to zero by deleting the key's row.
    auto u = auth::authentifier("caisse", "secret");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(auth::nb_echecs("caisse"), 0);
    EXPECT_EQ(ligne_tentatives("caisse"), std::nullopt) << "a success deletes the row";

    // counting -> locked: the fifth failure raises with the full duration
    for (int i = 1; i <= 4; ++i)
        auth::authentifier("caisse", "faux");
    // The fifth failure locks for the full 300 s, until 10:05:00.
    EXPECT_EQ(secondes_du_blocage("caisse", "faux"), 300);
    auto ligne = ligne_tentatives("caisse");
    ASSERT_TRUE(ligne.has_value());
    EXPECT_EQ(ligne->echecs, 5);
    EXPECT_EQ(ligne->verrouille_jusqu_a, "2024-03-10T10:05:00");
    EXPECT_EQ(auth::etat_verrouillage("caisse"), 300);

    // locked: even the right password is refused, and nothing is counted
    horloge::avancer(1s);
    // While locked, the remaining time follows the clock: 300 − 1 = 299, then 300 − 1 − 298 = 1;
    // the right password is refused too.
    EXPECT_EQ(secondes_du_blocage("caisse", "secret"), 299);
    horloge::avancer(298s);
    EXPECT_EQ(secondes_du_blocage("caisse", "faux"), 1);
    // Attempts during the lock are not counted: the count stays at 5.
    EXPECT_EQ(auth::nb_echecs("caisse"), 5);

    // lapsed: a single failure locks again at once
    horloge::avancer(1s);
    // At 10:05:00 the lock has lapsed but the count is still 5, so the sixth failure locks again
    // at once, until 10:10:00.
    EXPECT_EQ(auth::etat_verrouillage("caisse"), 0);
    EXPECT_EQ(secondes_du_blocage("caisse", "faux"), 300);
    EXPECT_EQ(auth::nb_echecs("caisse"), 6);
    EXPECT_EQ(ligne_tentatives("caisse")->verrouille_jusqu_a, "2024-03-10T10:10:00");

    // lapsed: the right password logs in and frees the key
    horloge::avancer(300s);
    // Another 300 s reach 10:10:00, where that second lock has lapsed too.
    EXPECT_TRUE(auth::authentifier("caisse", "secret").has_value());
    EXPECT_EQ(auth::nb_echecs("caisse"), 0);
}

TEST_F(Authentification, CountDoesNotDecayWithTime) {
    // Four failures a day apart still add up, so the fifth locks.
    for (int i = 0; i < 4; ++i) {
        auth::authentifier("personne", "x");
        horloge::avancer(24h);
    }
    EXPECT_EQ(secondes_du_blocage("personne", "x"), 300);
}

TEST_F(Authentification, FailureKeyFoldsEveryLetterWhileTheMatchFoldsAToZOnly) {
    ajouter_compte("admin", "admin");
    ajouter_compte("Émile");

    // The typed name's case and blanks do not matter for A to Z.
    auto u = auth::authentifier("  Admin ", "secret");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->nom_utilisateur, "admin");
    EXPECT_EQ(u->role, "admin");

    // Capitals and lower case share one key, for a name with no account too.
    auth::authentifier("FANTÔME", "x");
    auth::authentifier("fantôme", "x");
    auth::authentifier(" Fantôme\t", "x");
    // Three spellings of one name with an accented capital all fall on the key "fantôme": the
    // failure key folds accented capitals too.
    EXPECT_EQ(auth::nb_echecs("fantôme"), 3);
    EXPECT_EQ(auth::nb_echecs("FANTÔME"), 3);
    ASSERT_TRUE(ligne_tentatives("fantôme").has_value()) << "the key is stored in lower case";
    auth::authentifier("Fantôme", "x");
    // The fourth failure on that key is its fifth overall, since "Fantôme" adds to the three
    // above, so it locks though no account exists.
    EXPECT_EQ(secondes_du_blocage("FANTÔME", "x"), 300) << "no account: locked the same way";

    // An accented capital: same failure key, but no account match.
    EXPECT_EQ(auth::authentifier("émile", "secret"), std::nullopt);
    EXPECT_EQ(auth::nb_echecs("Émile"), 1);
    EXPECT_TRUE(auth::authentifier("Émile", "secret").has_value());
    EXPECT_EQ(auth::nb_echecs("émile"), 0);
}

TEST_F(Authentification, NamesDifferingInCaseMatchTheFirstAccount) {
    // Two accounts whose names differ only in case; "PAUL" must match the first one inserted.
    std::int64_t premier = ajouter_compte("Paul", "admin");
    ajouter_compte("paul");
    auto u = auth::authentifier("PAUL", "secret");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->id, premier);
    EXPECT_EQ(u->nom_utilisateur, "Paul");
}

TEST_F(Authentification, EmptyNameIsCountedButNotReported) {
    // A blank name is trimmed to an empty key: failures are stored under "" and the fifth still
    // locks, though nb_echecs and etat_verrouillage report 0 for an empty or absent name.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(auth::authentifier("  ", "x"), std::nullopt);
    EXPECT_EQ(secondes_du_blocage(std::nullopt, "x"), 300);
    EXPECT_EQ(ligne_tentatives("")->echecs, 5);
    EXPECT_EQ(auth::nb_echecs(""), 0);
    EXPECT_EQ(auth::nb_echecs(std::nullopt), 0);
    EXPECT_EQ(auth::etat_verrouillage("   "), 0);
    EXPECT_EQ(secondes_du_blocage("", "x"), 300);
}

TEST_F(Authentification, UnreadableLockEndCountsAsFree) {
    db::db_cursor([](db::Curseur& cur) {
        // The row's lock end is a word, not a date: etat_verrouillage treats it as no lock while
        // the count of 9 stays.
        cur.executer(
            "INSERT INTO login_attempts VALUES ('abel', 9, '2024-03-10T09:00:00', 'demain')");
    });
    EXPECT_EQ(auth::etat_verrouillage("Abel"), 0);
    EXPECT_EQ(auth::nb_echecs("Abel"), 9);
    // The next failure locks afresh.
    EXPECT_EQ(secondes_du_blocage("abel", "x"), 300);
}

TEST_F(Authentification, FailureIsStoredEvenWhenTheLoginRaises) {
    for (int i = 0; i < 5; ++i) {
        try {
            // The fifth attempt raises CompteVerrouille; the row must still show all five
            // failures.
            auth::authentifier("zoé", "x");
        } catch (const CompteVerrouille&) {
        }
    }
    EXPECT_EQ(ligne_tentatives("zoé")->echecs, 5);
}

// ---------------------------------------------------------------- accounts

TEST_F(Authentification, DefaultAccountsOnlyOnAnEmptyStore) {
    // On an empty store this creates an administrator and a seller, dated by the fixed clock.
    auth::assurer_utilisateurs_defaut();
    auto comptes = auth::lister_utilisateurs();
    ASSERT_EQ(comptes.size(), 2u);
    EXPECT_EQ(comptes[0].nom_utilisateur, "admin");
    EXPECT_EQ(comptes[0].role, "admin");
    EXPECT_EQ(comptes[1].nom_utilisateur, "vendeur");
    EXPECT_EQ(comptes[1].role, "vendeur");
    EXPECT_EQ(comptes[0].date_creation, "2024-03-10T10:00:00");
    EXPECT_EQ(comptes[1].date_creation, comptes[0].date_creation);

    auto admin = auth::authentifier("admin", config::MDP_INITIAL_ADMIN);
    ASSERT_TRUE(admin.has_value());
    // The initial administrator password must be changed at first login.
    EXPECT_TRUE(admin->doit_changer_mdp);
    // The stored value is a hash, never the password itself.
    auto stocke = db::db_cursor([](db::Curseur& cur) {
        return cur.scalaire<std::string>("SELECT mdp_hash FROM users WHERE role = 'vendeur'");
    });
    // 97 characters is the length of the salt:digest form.
    EXPECT_EQ(stocke->size(), 97u);
    EXPECT_TRUE(auth::verifier_mdp(config::MDP_INITIAL_VENDEUR, stocke));

    // Deleting a default account does not bring it back.
    auth::supprimer_utilisateur(comptes[1].id);
    auth::assurer_utilisateurs_defaut();
    EXPECT_EQ(auth::lister_utilisateurs().size(), 1u);
}

TEST_F(Authentification, NoDefaultAccountsBesideAnyAccount) {
    ajouter_compte("gérant", "admin");
    auth::assurer_utilisateurs_defaut();
    auto comptes = auth::lister_utilisateurs();
    ASSERT_EQ(comptes.size(), 1u);
    EXPECT_EQ(comptes[0].nom_utilisateur, "gérant");
}

TEST_F(Authentification, CreationRefusalsWriteNothing) {
    ajouter_compte("admin", "admin");
    ajouter_compte("éric");
    // Each refusal must leave the store unchanged: blanks are trimmed before the emptiness check,
    // lengths count characters ("ééé" is 3 characters, 6 bytes), roles must match exactly, and
    // names taken are compared after trimming and folding case, accented capitals included.
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> cas = {
        {"", "mdp1", "vendeur", "Nom d'utilisateur et mot de passe obligatoires."},
        {"  \t", "mdp1", "vendeur", "Nom d'utilisateur et mot de passe obligatoires."},
        {"bob", "", "vendeur", "Nom d'utilisateur et mot de passe obligatoires."},
        {"bob", "abc", "vendeur", "Le mot de passe doit faire au moins 4 caractères."},
        {"bob", "ééé", "vendeur", "Le mot de passe doit faire au moins 4 caractères."},
        {"bob", "mdp1", "gérant", "Rôle invalide."},
        {"bob", "mdp1", "Admin", "Rôle invalide."},
        {"admin", "mdp1", "vendeur", "Le nom « admin » est déjà pris."},
        {" admin ", "mdp1", "admin", "Le nom « admin » est déjà pris."},
        // Logins ignore case, accented capitals included: so do names.
        {"Admin", "mdp1", "vendeur", "Le nom « Admin » est déjà pris."},
        {"ÉRIC", "mdp1", "vendeur", "Le nom « ÉRIC » est déjà pris."},
    };
    for (const auto& [nom, mdp, role, texte] : cas)
        EXPECT_EQ(message_erreur([&] { auth::creer_utilisateur(nom, mdp, role); }), texte)
            << nom << "/" << mdp << "/" << role;
    EXPECT_EQ(auth::lister_utilisateurs().size(), 2u);
}

TEST_F(Authentification, CreationTrimsTheNameAndTakesThePasswordAsTyped) {
    ajouter_compte("admin", "admin");
    // The name is trimmed but the password keeps its blanks: "  x " is four characters.
    auth::creer_utilisateur("  bea ", "  x ", "admin");  // four characters, blanks included

    auto comptes = auth::lister_utilisateurs();
    std::vector<std::string> noms;
    for (const auto& c : comptes)
        noms.push_back(c.role + "/" + c.nom_utilisateur);
    // The listing puts administrators first, here both of them in name order.
    EXPECT_THAT(noms, testing::ElementsAre("admin/admin", "admin/bea"));

    // The password without its blanks does not match.
    EXPECT_EQ(auth::authentifier("bea", "x"), std::nullopt);
    auto bea = auth::authentifier("bea", "  x ");
    ASSERT_TRUE(bea.has_value());
    // A password chosen by an administrator is replaced at the first login.
    EXPECT_TRUE(bea->doit_changer_mdp);
}

TEST_F(Authentification, ForcedChangeRefusesTheCurrentPasswordAndAnyChangeLiftsTheLock) {
    // The account starts flagged to change its password; its current password is "secret" through
    // the shared hash.
    std::int64_t id = ajouter_compte("admin", "admin", 1);
    EXPECT_EQ(message_erreur([&] { auth::changer_mdp(id, "secret"); }),
              "Le nouveau mot de passe doit être différent de l'actuel.");
    // After the refusal the stored hash is still the shared one.
    EXPECT_EQ(db::db_cursor([&](db::Curseur& cur) {
                  return *cur.scalaire<std::string>("SELECT mdp_hash FROM users WHERE id = ?", id);
              }),
              hash_secret());

    // A locked account gets a new password from an administrator: it can log in at once.
    for (int i = 0; i < auth::MAX_ECHECS - 1; ++i)
        auth::authentifier("ADMIN", "faux");
    EXPECT_THROW(auth::authentifier("admin", "faux"), CompteVerrouille);
    // Setting a new password clears the key's failures and its lock.
    auth::changer_mdp(id, "nouveau");
    EXPECT_EQ(auth::etat_verrouillage("admin"), 0);
    EXPECT_EQ(auth::nb_echecs("admin"), 0);
    EXPECT_TRUE(auth::authentifier("admin", "nouveau").has_value());
}

TEST_F(Authentification, NobodyLogsInWhenTheFailureCannotBeRecorded) {
    ajouter_compte("kim");
    // Another program holds the write lock: a failure could not be counted, so even the
    // right password is refused, with a sentence saying why.
    // On the server, the other program holds the attempts' table.
    std::optional<SQLite::Database> autre_fichier;
    std::optional<db::pg::Lien> autre_serveur;
    // On the server the other connection takes an exclusive lock on the attempts' table; on the
    // file it opens a second SQLite connection and takes the write lock with BEGIN IMMEDIATE.
    if (test::sur_serveur()) {
        autre_serveur.emplace(config::BASE);
        autre_serveur->executer("BEGIN; LOCK TABLE login_attempts IN EXCLUSIVE MODE");
    } else {
        autre_fichier.emplace(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
        autre_fichier->exec("BEGIN IMMEDIATE");
    }
    // A short wait makes the refused login return quickly; the usual 5000 ms is restored right
    // after.
    db::BUSY_TIMEOUT_MS = 50;
    const std::string message = message_erreur([] { auth::authentifier("kim", "secret"); });
    db::BUSY_TIMEOUT_MS = 5000;
    EXPECT_THAT(message, testing::StartsWith("Connexion refusée : la base de données ne peut pas "
                                             "enregistrer la tentative"));
    EXPECT_THAT(message,
                testing::HasSubstr(test::sur_serveur() ? "occupée par une autre caisse"
                                                       : "utilisée par un autre programme"));
    if (autre_serveur)
        autre_serveur->executer("ROLLBACK");
    else
        autre_fichier->exec("ROLLBACK");
    // The blocked failure was never written, and after the rollback the right password logs in.
    EXPECT_EQ(auth::nb_echecs("kim"), 0);
    EXPECT_TRUE(auth::authentifier("kim", "secret").has_value());
}

TEST_F(Authentification, PasswordChangeCountsCharactersAndClearsTheFlag) {
    std::int64_t id = ajouter_compte("admin", "admin", 1);
    // Empty, three ASCII letters and three accented letters are all under four characters.
    for (const char* court : {"", "abc", "ééé"})
        EXPECT_EQ(message_erreur([&] { auth::changer_mdp(id, court); }),
                  "Le mot de passe doit faire au moins 4 caractères.")
            << court;

    // Four "é" are four characters, so the change is accepted and clears the change flag.
    auth::changer_mdp(id, "éééé");
    auto u = auth::authentifier("admin", "éééé");
    ASSERT_TRUE(u.has_value());
    EXPECT_FALSE(u->doit_changer_mdp);

    // An unknown id raises nothing.
    EXPECT_NO_THROW(auth::changer_mdp(id + 100, "autre mot"));
}

TEST_F(Authentification, LastAdministratorIsKept) {
    std::int64_t admin = ajouter_compte("admin", "admin");
    std::int64_t vendeur = ajouter_compte("vendeur");

    // With a single administrator, demoting or deleting it is refused.
    EXPECT_EQ(message_erreur([&] { auth::changer_role(admin, "vendeur"); }),
              "Impossible : c'est le dernier administrateur.");
    EXPECT_EQ(message_erreur([&] { auth::supprimer_utilisateur(admin); }),
              "Impossible de supprimer le dernier administrateur.");
    EXPECT_EQ(message_erreur([&] { auth::changer_role(vendeur, "caissier"); }), "Rôle invalide.");
    // Setting a role it already has is accepted.
    EXPECT_NO_THROW(auth::changer_role(admin, "admin"));

    auth::changer_role(vendeur, "admin");
    // Once the seller is promoted there are two administrators, so the first may be demoted.
    auth::changer_role(admin, "vendeur");  // two administrators: allowed
    auto comptes = auth::lister_utilisateurs();
    ASSERT_EQ(comptes.size(), 2u);
    EXPECT_EQ(comptes[0].nom_utilisateur, "vendeur");
    EXPECT_EQ(comptes[0].role, "admin");

    // The former administrator is now a seller and can be deleted.
    auth::supprimer_utilisateur(admin);  // now a "vendeur"
    EXPECT_EQ(auth::lister_utilisateurs().size(), 1u);

    // Unknown ids change nothing and report nothing.
    EXPECT_NO_THROW(auth::changer_role(999, "vendeur"));
    EXPECT_NO_THROW(auth::supprimer_utilisateur(999));
    // The one account left is the promoted one.
    EXPECT_EQ(auth::lister_utilisateurs()[0].role, "admin");
}

TEST_F(Authentification, DeletingAnAccountKeepsItsFailures) {
    // Failures are stored under the name's key, not the account, so they outlive the deleted
    // account.
    std::int64_t id = ajouter_compte("kim");
    auth::authentifier("kim", "faux");
    auth::supprimer_utilisateur(id);
    EXPECT_EQ(auth::nb_echecs("kim"), 1);
}

}  // namespace
