// The backup options as a cron job or a technician uses them: the program itself,
// without any window.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <csignal>
#include <fstream>

#include "app/instance_unique.h"
#include "app/programme.h"
#include "base/config.h"
#include "base/poste.h"
#include "core/auth.h"
#include "database/db.h"
#include "database/models.h"
#include "database/moteur_postgresql.h"
#include "support/contenu_base.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;
using test::Programme;

// The fixture supplies `maison`, passed below as the home, and the store at `config::DB_PATH` that
// the child processes read and change.
class SauvegardeCommande : public test::AvecBase {};

// Flow: a product is made, a child process writes a copy equal to the live store, and a second
// product is added. A restore is refused while the lock is held, then a restore through
// `VIMARDA_HOME` brings back the copied state.
TEST_F(SauvegardeCommande, SauvegarderPuisRestaurerSansFenetre) {
    auth::assurer_utilisateurs_defaut();  // a copy without an administrator is refused
    models::creer_produit("Dans la copie", std::nullopt, "", "", 800, 1500, 10);
    const fs::path home = maison.chemin();
    const fs::path copie = home / "copies" / "cron.db";
    fs::create_directories(copie.parent_path());

    Programme sauver({"--home", home.string(), "--sauvegarder", copie.string()}, home / "sauver");
    EXPECT_EQ(sauver.attendre(), 0) << sauver.erreurs();
    EXPECT_EQ(sauver.sortie(), "Copie du magasin écrite dans « " + copie.string() + " ».\n");
    EXPECT_EQ(test::contenu_base(copie), test::contenu_base(config::DB_PATH));

    // Added after the copy so that the restore must drop it: the final query expects only "Dans la
    // copie".
    models::creer_produit("Après la copie", std::nullopt, "", "", 800, 1500, 10);

    // Refused while a program runs on that home.
    {
        // This process takes the home's lock as an open program would; the child must exit with 1
        // and leave the store file identical byte for byte.
        auto verrou = app::VerrouMaison::prendre(app::fichier_verrou(home));
        ASSERT_TRUE(verrou);
        const std::string avant = test::lire_fichier(config::DB_PATH);
        Programme refus({"--home", home.string(), "--restaurer", copie.string()}, home / "refus");
        EXPECT_EQ(refus.attendre(), 1);
        EXPECT_NE(refus.erreurs().find("Vimarda est ouvert sur ce poste"), std::string::npos)
            << refus.erreurs();
        EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
    }

    // The home comes from `VIMARDA_HOME` here instead of --home, exercising the variable's path.
    Programme restaurer({"--restaurer", copie.string()}, home / "restaurer",
                        {{"VIMARDA_HOME", home.string()}});
    EXPECT_EQ(restaurer.attendre(), 0) << restaurer.erreurs();
    EXPECT_NE(
        restaurer.sortie().find("Magasin restauré depuis « " + copie.string() + " » (copie du "),
        std::string::npos)
        << restaurer.sortie();
    // The summary counts the copy's contents: one product, since "Après la copie" was created
    // after it was written.
    EXPECT_NE(restaurer.sortie().find(" : 1 produit, aucune vente)."), std::string::npos)
        << restaurer.sortie();
    // The output also names a file ending in "-avant-restauration.db", written before the store is
    // replaced.
    EXPECT_NE(restaurer.sortie().find("-avant-restauration.db »"), std::string::npos);
    SQLite::Database base(config::DB_PATH, SQLite::OPEN_READONLY);
    EXPECT_EQ(base.execAndGet("SELECT group_concat(nom) FROM products").getString(),
              "Dans la copie");
}

// Started on a new home, the program has an automatic copy before its login window.
TEST(DemarrageSauvegarde, LePremierDemarrageFaitUneCopie) {
    // A fresh `MaisonTemp` and a "boutique" subfolder that does not exist yet, so the program
    // starts on a new home.
    test::MaisonTemp maison;
    const fs::path home = maison.chemin() / "boutique";
    Programme p({"--home", home.string()}, maison.chemin() / "programme");
    const fs::path dossier = home / "data" / "sauvegardes";
    // The error_code overloads make a missing backup folder yield nullopt instead of throwing
    // while the program has not created it yet.
    auto copie = [&]() -> std::optional<fs::path> {
        std::error_code ec;
        for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec))
            if (it->path().string().ends_with("-auto.db"))
                return it->path();
        return std::nullopt;
    };
    // Waits until the copy appears or the program exits; the still-running check below shows the
    // copy exists while the program is waiting at its login window.
    ASSERT_TRUE(test::attendre_que([&] { return copie() || p.fini(); })) << p.erreurs();
    ASSERT_TRUE(copie()) << p.erreurs();
    EXPECT_FALSE(p.fini()) << p.erreurs();
    SQLite::Database lue(copie()->string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(lue.execAndGet("SELECT COUNT(*) FROM users").getInt(), 2);  // the default accounts
}

// Each failure must exit with 1, print exactly one line to stderr and leave the live store
// untouched byte for byte.
TEST_F(SauvegardeCommande, LesEchecsSontDitsEtNeChangentRien) {
    const fs::path home = maison.chemin();
    const fs::path notes = home / "notes.db";
    // A text file with a ".db" name, so only its contents can reveal it is not a database.
    std::ofstream(notes) << "pas une base";
    const std::string avant = test::lire_fichier(config::DB_PATH);

    struct Cas {
        std::vector<std::string> arguments;
        std::string erreur;
    };
    const std::vector<Cas> cas = {
        {{"--restaurer", notes.string()},
         "Restauration refusée : « " + notes.string() + " » n'est pas une base de données\n"},
        {{"--sauvegarder", (home / "absent" / "c.db").string()},
         "Sauvegarde impossible : le dossier « " + (home / "absent").string() +
             " » est introuvable\n"},
        {{"--home", (home / "vide").string(), "--sauvegarder", (home / "c.db").string()},
         "Sauvegarde impossible : la base « " + (home / "vide" / "data" / "stock.db").string() +
             " » est introuvable\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.front());
        // `VIMARDA_HOME` names the fixture home for every case; in the third case --home takes
        // precedence, so the lookup hits the empty "vide" home.
        Programme p(c.arguments, home / "essai", {{"VIMARDA_HOME", home.string()}});
        EXPECT_EQ(p.attendre(), 1);
        EXPECT_EQ(p.erreurs(), c.erreur);
        EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
    }
    // The third case's destination must not appear when its source store is missing.
    EXPECT_FALSE(fs::exists(home / "c.db"));
    // The mistyped home was not made.
    EXPECT_FALSE(fs::exists(home / "vide"));
}

// A store on the shop's server: --sauvegarder writes the server's dump, --restaurer puts
// it into the new empty database that --dans names and points this PC at it.
TEST(SauvegardeCommandeServeur, SauvegarderPuisRestaurerDansUneBaseNeuve) {
    // Skipped unless `test::hote_serveur` reports a server.
    if (!test::hote_serveur())
        GTEST_SKIP() << "sans serveur PostgreSQL privé (make test en démarre un)";
    test::MaisonTemp maison;
    const fs::path home = maison.chemin();
    // `source` is filled here, and `neuve` stays empty as the restore target.
    test::BaseServeur source, neuve;
    config::BASE = source.adresse();
    db::init_db();
    models::creer_produit("Sur le serveur", std::nullopt, "", "", 800, 1500, 10);
    // This process closes its server connections before the child processes start working on the
    // same databases.
    db::fermer_connexions_postgresql();
    const fs::path copie = home / "magasin.dump";

    Programme sauver(
        {"--home", home.string(), "--base", source.adresse(), "--sauvegarder", copie.string()},
        home / "sauver");
    ASSERT_EQ(sauver.attendre(), 0) << sauver.erreurs();

    Programme sans_cible(
        {"--home", home.string(), "--base", source.adresse(), "--restaurer", copie.string()},
        home / "sans_cible");
    EXPECT_EQ(sans_cible.attendre(), 1);
    EXPECT_NE(sans_cible.erreurs().find("--dans postgresql://"), std::string::npos)
        << sans_cible.erreurs();

    Programme restaurer({"--home", home.string(), "--base", source.adresse(), "--restaurer",
                         copie.string(), "--dans", neuve.adresse()},
                        home / "restaurer");
    ASSERT_EQ(restaurer.attendre(), 0) << restaurer.erreurs();
    // --base still names the former store for this command: the output says so.
    EXPECT_NE(restaurer.sortie().find("l'option --base désigne encore l'ancienne base"),
              std::string::npos)
        << restaurer.sortie();
    // The PC now points at the new database through the "base" key of poste.conf.
    EXPECT_EQ(poste::lire(home / "poste.conf").at("base"), neuve.adresse());
    // Reads the new database from this process to check the product arrived; `BASE` is cleared
    // afterwards so later tests in this process do not use the server.
    config::BASE = neuve.adresse();
    const auto produits = models::lister_produits();
    ASSERT_EQ(produits.size(), 1u);
    EXPECT_EQ(produits.front().nom, "Sur le serveur");
    db::fermer_connexions_postgresql();
    config::BASE.clear();
}

}  // namespace
