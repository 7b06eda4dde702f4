#include "core/sauvegardes_auto.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/config.h"
#include "base/horloge.h"
#include "base/poste.h"
#include "core/auth.h"
#include "core/sales.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/models.h"
#include "database/pg_connexion.h"
#include "database/sauvegarde_serveur.h"
#include "support/contenu_base.h"
#include "support/disque_plein.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;
using sauvegarde::dossier_sauvegardes;

using test::fichiers;

class SauvegardesAuto : public test::AvecBase {};

TEST_F(SauvegardesAuto, UneCopieParDouzeHeuresAuPlus) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    horloge::fixer("2026-05-01T08:00:00");
    auto bilan = sauvegardes_auto::copie_automatique();
    EXPECT_TRUE(bilan.due);
    ASSERT_TRUE(bilan.locale);
    EXPECT_EQ(*bilan.locale, dossier_sauvegardes() / "stock-20260501-080000-auto.db");
    EXPECT_EQ(test::contenu_base(*bilan.locale), test::contenu_base(config::DB_PATH));
    EXPECT_EQ(fs::status(dossier_sauvegardes()).permissions(), fs::perms(0700));

    horloge::fixer("2026-05-01T19:59:59");
    EXPECT_FALSE(sauvegardes_auto::copie_automatique().due);
    horloge::fixer("2026-05-01T20:00:00");
    EXPECT_TRUE(sauvegardes_auto::copie_automatique().locale);
    // A copy dated in the future (the clock was wrong once) does not hold the next one back.
    // Each day keeps its latest copy only.
    horloge::fixer("2026-04-30T10:00:00");
    EXPECT_TRUE(sauvegardes_auto::copie_automatique().locale);
    EXPECT_EQ(fichiers(dossier_sauvegardes()),
              (std::vector<std::string>{"stock-20260430-100000-auto.db",
                                        "stock-20260501-200000-auto.db"}));
    EXPECT_FALSE(sauvegardes_auto::prendre_message_echec());
}

// Every row of every table of the database at `adresse`, as text, in a fixed order.
std::string contenu_serveur(const std::string& adresse) {
    db::pg::Lien lien(adresse);
    auto tables = lien.executer(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
        "ORDER BY 1");
    std::string texte;
    for (int t = 0; t < tables.lignes(); ++t) {
        const std::string nom = std::get<std::string>(tables.champ(t, 0));
        texte += "[" + nom + "]\n";
        auto r = lien.executer("SELECT * FROM " + nom + " ORDER BY 1");
        for (int i = 0; i < r.lignes(); ++i) {
            for (int c = 0; c < r.colonnes(); ++c)
                std::visit(
                    [&](const auto& v) {
                        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                            texte += "NULL|";
                        else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                            texte += v + "|";
                        else
                            texte += std::to_string(v) + "|";
                    },
                    r.champ(i, c));
            texte += "\n";
        }
    }
    return texte;
}

// A store on a server: the till on the server's PC keeps the server's own dump of it,
// which restores into an empty database with the shop's rows, and this PC then uses that
// database; a server out of reach leaves no file.
TEST_F(SauvegardesAuto, SurLeServeurLaCopieEstLaCopieDuServeurEtSeRestaure) {
    if (!test::sur_serveur())
        GTEST_SKIP() << "propre au serveur";
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("INSERT INTO settings (cle, valeur) VALUES (?, ?)", "nom_boutique",
                     "Chez Awa");
    });
    const auto [id, sku] = models::creer_produit("Coque A12", std::nullopt, "", "", 500, 1500, 5);
    sales::finaliser_vente({{id, 2, 1500.0}}, "Espèces", "caisse");
    // The private server is reached through its socket: this till is the server's own.
    ASSERT_TRUE(sauvegardes_auto::copies_serveur_ici());
    horloge::fixer("2026-05-01T08:00:00");
    auto bilan = sauvegardes_auto::copie_automatique();
    ASSERT_TRUE(bilan.locale) << (bilan.echecs.empty() ? "" : bilan.echecs.front());
    EXPECT_EQ(*bilan.locale, dossier_sauvegardes() / "magasin-20260501-080000-auto.dump");
    horloge::fixer("2026-05-01T19:59:59");
    EXPECT_FALSE(sauvegardes_auto::copie_automatique().due);
    // Copies rotate like the file's.
    horloge::fixer("2026-05-01T20:00:00");
    EXPECT_TRUE(sauvegardes_auto::copie_automatique().locale);
    EXPECT_EQ(fichiers(dossier_sauvegardes()),
              std::vector<std::string>{"magasin-20260501-200000-auto.dump"});

    // Another till, told so in its poste.conf, leaves the copies to the server's PC.
    std::ofstream(config::APP_HOME / "poste.conf")
        << "# caisse du comptoir\n"
        << sauvegardes_auto::CLE_POSTE_COPIES << " = non\n";
    horloge::fixer("2026-05-03T08:00:00");
    EXPECT_FALSE(sauvegardes_auto::copie_automatique().due);
    EXPECT_EQ(fichiers(dossier_sauvegardes()).size(), 1u);
    EXPECT_TRUE(sauvegardes_auto::texte_protection().starts_with("Serveur PostgreSQL « "));

    // The shared store is never put back from the settings screen.
    EXPECT_THROW(sauvegardes_auto::restaurer(*bilan.locale), sauvegarde::CopieRefusee);
    const std::string avant = contenu_serveur(config::BASE);
    test::BaseServeur vide;
    const std::string ecrite = sauvegardes_auto::restaurer_sur_serveur(
        dossier_sauvegardes() / "magasin-20260501-200000-auto.dump", vide.adresse());
    EXPECT_EQ(contenu_serveur(vide.adresse()), avant);
    EXPECT_EQ(poste::lire(config::APP_HOME / "poste.conf"),
              (std::map<std::string, std::string>{{"base", ecrite},
                                                  {sauvegardes_auto::CLE_POSTE_COPIES, "non"}}));
    // A database that is no longer empty is refused, and keeps what it had.
    EXPECT_THROW(sauvegardes_auto::restaurer_sur_serveur(*bilan.locale, vide.adresse()),
                 sauvegarde::CopieRefusee);
    EXPECT_EQ(contenu_serveur(vide.adresse()), avant);
    // A file that is no server copy.
    EXPECT_THROW(
        sauvegardes_auto::restaurer_sur_serveur(config::APP_HOME / "poste.conf", vide.adresse()),
        sauvegarde::CopieRefusee);

    const std::string adresse = config::BASE;
    config::BASE = "postgresql:///absente?host=" + (config::DATA_DIR / "nulle-part").string();
    const fs::path cible = config::DATA_DIR / "main.dump";
    try {
        sauvegardes_auto::sauvegarder_vers(cible);
        ADD_FAILURE() << "a copy of an unreachable server was reported written";
    } catch (const sauvegarde::ErreurSauvegarde& e) {
        EXPECT_TRUE(
            std::string(e.what()).starts_with("Sauvegarde impossible : « pg_dump » a échoué"))
            << e.what();
    }
    config::BASE = adresse;
    EXPECT_FALSE(fs::exists(cible));
    for (const std::string& nom : fichiers(config::DATA_DIR))
        EXPECT_EQ(nom.find(".tmp-"), std::string::npos) << nom;
}

TEST_F(SauvegardesAuto, LaRotationGardeQuatorzeJoursEtDouzeMois) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    // A year of older copies (two a month), and files that are not automatic copies.
    const fs::path dossier = dossier_sauvegardes();
    fs::create_directories(dossier);
    for (int mois = 1; mois <= 12; ++mois)
        for (const char* jour : {"05", "20"}) {
            char nom[64];
            std::snprintf(nom, sizeof nom, "stock-2025%02d%s-090000-auto.db", mois, jour);
            std::ofstream(dossier / nom) << "ancienne copie";
        }
    const std::vector<std::string> autres = {"stock-20240101-000000-avant-v3.db",
                                             "stock-20250101-000000-avant-restauration.db",
                                             "stock-20250101-000000-auto.db.tmp-1-1", "notes.txt"};
    for (const std::string& nom : autres)
        std::ofstream(dossier / nom) << "à garder";

    // Forty days of a shop opening at 8:00 and logging out at 20:00.
    horloge::fixer("2026-01-01T08:00:00");
    for (int jour = 0; jour < 40; ++jour) {
        ASSERT_TRUE(sauvegardes_auto::copie_automatique().locale);
        horloge::avancer(std::chrono::hours(12));
        ASSERT_TRUE(sauvegardes_auto::copie_automatique().locale);
        horloge::avancer(std::chrono::hours(12));
    }
    // Now 2026-02-10T08:00; the last copy is 2026-02-09T20:00.
    std::vector<std::string> attendus = autres;
    for (int jour = 27; jour <= 31; ++jour)  // the 14 most recent days, their evening copy
        attendus.push_back("stock-202601" + std::to_string(jour) + "-200000-auto.db");
    for (int jour = 1; jour <= 9; ++jour)
        attendus.push_back("stock-2026020" + std::to_string(jour) + "-200000-auto.db");
    for (int mois = 3; mois <= 12; ++mois) {  // one a month back to March 2025
        char nom[64];
        std::snprintf(nom, sizeof nom, "stock-2025%02d20-090000-auto.db", mois);
        attendus.push_back(nom);
    }
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(fichiers(dossier), attendus);
}

TEST_F(SauvegardesAuto, UneCopieRateeNArretePasLaCaisse) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const std::int64_t produit =
        models::creer_produit("Coque", std::nullopt, "", "", 800, 1500, 10).first;
    // A store bigger than the file-size limit below; its own small writes stay under it.
    db::db_cursor([](db::Curseur& cur) {
        for (int i = 0; i < 3000; ++i)
            cur.executer(
                "INSERT INTO stock_movements (product_id, type, quantite, motif) "
                "VALUES (1, 'entree', 0, 'remplissage du magasin pour l''essai')");
    });
    // The filling written into the file itself, as after a restart: the store's journal
    // starts again small, and noting a failure takes far less room than a copy.
    db::fermer_connexions();
    ASSERT_GT(fs::file_size(config::DB_PATH), 256u * 1024);
    horloge::fixer("2026-05-01T08:00:00");
    const fs::path cible = dossier_sauvegardes() / "stock-20260501-080000-auto.db";

    struct Cas {
        const char* nom;
        std::function<void()> provoquer;
        std::string message;
    };
    std::vector<Cas> cas = {
        {"disque plein",
         [] {
             test::sur_disque_plein(200 * 1024, [] {
                 auto bilan = sauvegardes_auto::copie_automatique();
                 return bilan.echecs.empty() ? "copie faite" : bilan.echecs[0];
             });
         },
         "Sauvegarde impossible : plus de place sur le disque pour « " + cible.string() + " »"},
        {"dossier impossible",
         [] {
             // A file stands where the folder should be.
             fs::remove(dossier_sauvegardes());
             std::ofstream(dossier_sauvegardes()) << "pas un dossier";
             auto bilan = sauvegardes_auto::copie_automatique();
             EXPECT_EQ(bilan.echecs.size(), 1u);
             fs::remove(dossier_sauvegardes());
         },
         "Sauvegarde impossible : le dossier « " + dossier_sauvegardes().string() +
             " » est introuvable"},
    };
    // Permissions bind everyone but root.
    if (::geteuid() != 0)
        cas.push_back({"dossier en lecture seule",
                       [] {
                           fs::create_directories(dossier_sauvegardes());
                           fs::permissions(dossier_sauvegardes(), fs::perms(0555));
                           sauvegardes_auto::copie_automatique();
                           fs::permissions(dossier_sauvegardes(), fs::perms(0755));
                       },
                       "Sauvegarde impossible : le dossier « " + dossier_sauvegardes().string() +
                           " » n'accepte pas l'écriture"});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        c.provoquer();
        EXPECT_TRUE(fichiers(dossier_sauvegardes()).empty())
            << testing::PrintToString(fichiers(dossier_sauvegardes()));
        // The administrator reads it once.
        EXPECT_EQ(sauvegardes_auto::prendre_message_echec(), c.message);
        EXPECT_FALSE(sauvegardes_auto::prendre_message_echec());
        // The till goes on.
        sales::finaliser_vente({{produit, 1, 1500}}, "Espèces", "vendeur");
    }
    EXPECT_EQ(models::produit_par_id(produit)->quantite,
              10 - static_cast<std::int64_t>(cas.size()));
}

// A failure the store cannot keep either (here it is held by another program; a full
// disk does the same) still reaches the next administrator.
TEST_F(SauvegardesAuto, UnEchecQueLaBaseNePeutGarderEstDitQuandMeme) {
    SEULEMENT_SUR_FICHIER("un verrou pris sur le fichier");
    horloge::fixer("2026-05-01T08:00:00");
    db::BUSY_TIMEOUT_MS = 50;
    {
        SQLite::Database autre(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
        autre.exec("BEGIN EXCLUSIVE");
        EXPECT_FALSE(sauvegardes_auto::copie_automatique().echecs.empty());
        autre.exec("ROLLBACK");
    }
    db::BUSY_TIMEOUT_MS = 5000;
    auto message = sauvegardes_auto::prendre_message_echec();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("Sauvegarde impossible : ")) << *message;
    EXPECT_FALSE(sauvegardes_auto::prendre_message_echec());
}

// What a killed "Sauvegarder maintenant" left beside the user's file goes at the next copy
// to that file; another program's copy under way keeps its own.
TEST_F(SauvegardesAuto, UneCopieTueeNeLaissePasDeResteAuPasSuivant) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path cle = maison.chemin() / "cle";
    fs::create_directories(cle);
    const pid_t mort = ::fork();
    if (mort == 0)
        ::_exit(0);
    ::waitpid(mort, nullptr, 0);
    const std::string reste = "copie.db.tmp-" + std::to_string(mort) + "-1";
    const std::string vivant = "copie.db.tmp-" + std::to_string(::getppid()) + "-1";
    std::ofstream(cle / reste) << "moitié de copie";
    std::ofstream(cle / vivant) << "copie en cours";
    sauvegardes_auto::sauvegarder_vers(cle / "copie.db");
    EXPECT_EQ(fichiers(cle), (std::vector<std::string>{"copie.db", vivant}));
}

TEST_F(SauvegardesAuto, LesTemporairesDesCopiesInterrompuesSontRetires) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path dossier = dossier_sauvegardes();
    fs::create_directories(dossier);
    const auto il_y_a = [](std::chrono::seconds d) { return fs::file_time_type::clock::now() - d; };
    struct Cas {
        fs::path chemin;
        std::chrono::seconds age;
        bool retire;
    };
    const std::vector<Cas> cas = {
        {dossier / "stock-20260501-080000-auto.db.tmp-4242-1", std::chrono::seconds(120), true},
        {config::DATA_DIR / "stock.db.tmp-4242-2", std::chrono::seconds(120), true},
        // Maybe another program's copy under way: too young to tell.
        {dossier / "stock-20260501-080000-auto.db.tmp-4243-1", std::chrono::seconds(5), false},
        // Not of our form.
        {dossier / "notes.tmp-a-1", std::chrono::seconds(120), false},
        {dossier / "stock-20260501-080000-avant-v3.db", std::chrono::seconds(120), false},
    };
    for (const Cas& c : cas) {
        std::ofstream(c.chemin) << "reste";
        fs::last_write_time(c.chemin, il_y_a(c.age));
    }
    EXPECT_TRUE(sauvegardes_auto::copie_automatique().locale);
    for (const Cas& c : cas)
        EXPECT_EQ(fs::exists(c.chemin), !c.retire) << c.chemin;
}

TEST_F(SauvegardesAuto, LeSecondDossier) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path cle = maison.chemin() / "cle-usb";
    fs::create_directories(cle);
    sauvegardes_auto::choisir_dossier_externe(cle);
    EXPECT_EQ(sauvegardes_auto::dossier_externe(), cle);
    EXPECT_FALSE(sauvegardes_auto::derniere_copie_externe());

    horloge::fixer("2026-05-01T08:00:00");
    auto bilan = sauvegardes_auto::copie_automatique();
    EXPECT_EQ(bilan.externe, cle / "stock-20260501-080000-auto.db");
    EXPECT_EQ(fichiers(cle), std::vector<std::string>{"stock-20260501-080000-auto.db"});
    EXPECT_EQ(sauvegardes_auto::derniere_copie_externe(), "2026-05-01T08:00:00");

    // The key is not plugged in: the local copy is made, the other skipped without a word.
    fs::rename(cle, maison.chemin() / "ailleurs");
    horloge::fixer("2026-05-02T08:00:00");
    bilan = sauvegardes_auto::copie_automatique();
    EXPECT_TRUE(bilan.locale);
    EXPECT_TRUE(bilan.externe_absent);
    EXPECT_FALSE(bilan.externe);
    EXPECT_FALSE(sauvegardes_auto::prendre_message_echec());
    EXPECT_EQ(sauvegardes_auto::derniere_copie_externe(), "2026-05-01T08:00:00");
    EXPECT_FALSE(fs::exists(cle));

    sauvegardes_auto::choisir_dossier_externe(std::nullopt);
    EXPECT_FALSE(sauvegardes_auto::dossier_externe());
}

TEST(TextesSauvegardes, ConfirmationEtDerniereCopie) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    sauvegarde::Resume r;
    r.date = "2026-03-01T12:00:00";
    r.produits = 1;
    r.ventes = 2;
    r.derniere_vente = "2026-03-01T11:05:00";
    EXPECT_TRUE(sauvegardes_auto::texte_confirmation(r).starts_with(
        "Copie du 01/03/2026 12:00 : 1 produit, 2 ventes, dernière vente le 01/03/2026 11:05.\n"));
    r.ventes = 0;
    r.derniere_vente.reset();
    EXPECT_TRUE(sauvegardes_auto::texte_confirmation(r).starts_with(
        "Copie du 01/03/2026 12:00 : 1 produit, aucune vente.\n"));
    EXPECT_EQ(sauvegardes_auto::texte_derniere_externe("2026-05-01T08:00:00"),
              "Dernière copie réussie dans ce dossier : 01/05/2026 08:00.");
    EXPECT_EQ(sauvegardes_auto::texte_derniere_externe(std::nullopt),
              "Aucune copie n'a encore réussi dans ce dossier.");
}

TEST_F(SauvegardesAuto, SauvegarderPuisRestaurerALaMain) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    auth::assurer_utilisateurs_defaut();  // a copy without an administrator is refused
    models::creer_produit("Dans la copie", std::nullopt, "", "", 800, 1500, 10);
    const fs::path fichier = maison.chemin() / "ma-copie.db";
    sauvegardes_auto::sauvegarder_vers(fichier);
    const std::string copie = test::contenu_base(fichier);

    // Afterwards: another product, and a second folder chosen on this machine.
    models::creer_produit("Après la copie", std::nullopt, "", "", 800, 1500, 10);
    const fs::path cle = maison.chemin() / "cle";
    fs::create_directories(cle);
    sauvegardes_auto::choisir_dossier_externe(cle);

    auto avant = sauvegardes_auto::restaurer(fichier);
    ASSERT_TRUE(avant);
    EXPECT_TRUE(avant->filename().string().ends_with("-avant-restauration.db"));
    const std::string noms = db::db_cursor([](db::Curseur& cur) {
        return *cur.scalaire<std::string>("SELECT group_concat(nom, '|') FROM products");
    });
    EXPECT_EQ(noms, "Dans la copie");
    EXPECT_EQ(sauvegardes_auto::dossier_externe(), cle);
}

// The copy an administrator asks for tells its pages in the step the window shows, and a
// stop half-way leaves neither the file nor its temporary one.
TEST_F(SauvegardesAuto, SauvegarderMaintenantSuitLesPagesEtSeLaisseArreter) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("CREATE TABLE lest (b BLOB)");
        cur.executer("INSERT INTO lest VALUES (zeroblob(6000000))");  // two slices of pages
    });
    const fs::path dossier = maison.chemin() / "cle";
    fs::create_directories(dossier);
    std::vector<std::string> etapes;
    std::vector<std::pair<std::int64_t, std::int64_t>> pages;
    sauvegardes_auto::sauvegarder_vers(
        dossier / "complete.db",
        [&](const std::string& etape, std::int64_t fait, std::int64_t total) {
            etapes.push_back(etape);
            pages.emplace_back(fait, total);
            return true;
        });
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(etapes.front(), "Pages copiées");
    EXPECT_EQ(pages.back().first, pages.back().second);
    EXPECT_EQ(test::contenu_base(dossier / "complete.db"), test::contenu_base(config::DB_PATH));

    int appels = 0;
    EXPECT_THROW(sauvegardes_auto::sauvegarder_vers(
                     dossier / "arretee.db",
                     [&](const std::string&, std::int64_t, std::int64_t) { return ++appels < 2; }),
                 progression::Annulee);
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(fichiers(dossier), std::vector<std::string>{"complete.db"});

    // A real failure stays one.
    EXPECT_THROW(sauvegardes_auto::sauvegarder_vers(
                     maison.chemin() / "absent" / "x.db",
                     [](const std::string&, std::int64_t, std::int64_t) { return true; }),
                 sauvegarde::ErreurSauvegarde);
}

}  // namespace
