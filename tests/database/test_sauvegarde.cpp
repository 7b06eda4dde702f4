#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "base/config.h"
#include "base/horloge.h"
#include "database/conformite.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/sauvegarde.h"
#include "support/base_ancienne.h"
#include "support/contenu_base.h"
#include "support/disque_plein.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;
using test::AvecBase;
using test::AvecMaison;

using test::fichiers;

// Enough products for the store to outgrow a small file-size limit.
void grossir_base(int produits) {
    db::db_cursor([&](db::Curseur& cur) {
        for (int i = 0; i < produits; ++i)
            cur.executer("INSERT INTO products (sku, nom, prix_vente) VALUES (?, ?, 1000)",
                         "GROS-" + std::to_string(i),
                         "Produit de remplissage au nom assez long " + std::to_string(i));
    });
}

TEST_F(AvecBase, UneCopiePriseEnPleineEcritureEstCoherente) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    // Another connection writes sales of three lines, each in one transaction, one after
    // the other.
    std::atomic<bool> fin{false};
    std::atomic<int> ecrites{0};
    std::thread ecrivain([&] {
        SQLite::Database base(config::DB_PATH, SQLite::OPEN_READWRITE, 10000);
        base.exec("INSERT INTO products (sku, nom) VALUES ('P', 'P')");
        while (!fin) {
            SQLite::Transaction tr(base);
            base.exec("INSERT INTO sales (date, total) VALUES ('2026-05-01T10:00:00', 3)");
            base.exec(
                "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, sous_total)"
                " SELECT last_insert_rowid(), 1, 1, 1, 1 FROM (VALUES (1), (2), (3))");
            tr.commit();
            ++ecrites;
            // A till's pace, however busy: a breath between sales lets readers in.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::int64_t> ventes;
    for (int i = 0; i < 12; ++i) {
        while (ecrites < 5 * (i + 1))
            std::this_thread::yield();
        fs::path copie = maison.chemin() / ("copie-" + std::to_string(i) + ".db");
        try {
            EXPECT_EQ(sauvegarde::copier_base(config::DB_PATH, copie), migrations::VERSION_CIBLE);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            break;
        }
        SQLite::Database lue(copie, SQLite::OPEN_READONLY);
        EXPECT_EQ(lue.execAndGet("PRAGMA integrity_check").getString(), "ok");
        const std::int64_t n = lue.execAndGet("SELECT COUNT(*) FROM sales").getInt64();
        EXPECT_EQ(lue.execAndGet("SELECT COUNT(*) FROM sale_items").getInt64(), 3 * n);
        ventes.push_back(n);
    }
    fin = true;
    ecrivain.join();
    EXPECT_GT(ventes.back(), ventes.front());
    // Nothing but the copies: no temporary file or journal left beside them.
    for (const std::string& nom : fichiers(maison.chemin()))
        EXPECT_TRUE((nom.starts_with("copie-") && nom.ends_with(".db")) || nom == "data" ||
                    nom == "exports" || nom == "assets")
            << nom;
}

TEST_F(AvecBase, UneCopieDitOuElleEnEstEtSeLaisseAnnuler) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    grossir_base(40000);  // several slices of pages
    const fs::path copie = maison.chemin() / "copie.db";
    std::vector<std::pair<int, int>> etapes;
    sauvegarde::copier_base(config::DB_PATH, copie, [&](int faites, int total) {
        etapes.emplace_back(faites, total);
        return true;
    });
    ASSERT_GT(etapes.size(), 1u);
    EXPECT_TRUE(std::is_sorted(etapes.begin(), etapes.end()));
    EXPECT_EQ(etapes.back().first, etapes.back().second);
    EXPECT_EQ(test::contenu_base(copie), test::contenu_base(config::DB_PATH));

    // Cancelled after its first slice: nothing is left.
    try {
        sauvegarde::copier_base(config::DB_PATH, maison.chemin() / "annulee.db",
                                [](int, int) { return false; });
        ADD_FAILURE() << "pas annulée";
    } catch (const sauvegarde::ErreurSauvegarde& e) {
        EXPECT_STREQ(e.what(), "Sauvegarde impossible : copie annulée");
    }
    EXPECT_EQ(fichiers(maison.chemin()),
              (std::vector<std::string>{"assets", "copie.db", "data", "exports"}));
}

TEST_F(AvecMaison, LaSauvegardeAvantMigrationContientCeQueGardeLeJournalWal) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    test::construire_base_ancienne(config::DB_PATH, 3);
    // A tool holds the store open in WAL mode; its last change is still in the -wal file.
    SQLite::Database outil(config::DB_PATH, SQLite::OPEN_READWRITE);
    outil.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
    outil.exec("INSERT INTO categories (nom) VALUES ('Seulement dans le journal')");
    ASSERT_GT(fs::file_size(config::DB_PATH.string() + "-wal"), 0u);

    auto copie = migrations::sauvegarder_base(3);
    ASSERT_TRUE(copie);
    SQLite::Database lue(copie->string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(lue.execAndGet("SELECT COUNT(*) FROM categories WHERE nom = 'Seulement dans le "
                             "journal'")
                  .getInt(),
              1);
    // The copy stands alone, in the ordinary journal mode.
    EXPECT_EQ(lue.execAndGet("PRAGMA journal_mode").getString(), "delete");
    EXPECT_FALSE(fs::exists(copie->string() + "-wal"));
}

TEST_F(AvecBase, UneCopieRateeNeLaissePasDeFichier) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    grossir_base(3000);
    const fs::path dossier = maison.chemin() / "copies";
    fs::create_directories(dossier);
    ASSERT_GT(fs::file_size(config::DB_PATH), 256u * 1024);

    struct Cas {
        const char* nom;
        std::function<std::string()> essai;
        std::string raison;
    };
    const std::vector<Cas> cas = {
        {"disque plein",
         [&] {
             return test::sur_disque_plein(128 * 1024, [&] {
                 sauvegarde::copier_base(config::DB_PATH, dossier / "copie.db");
                 return std::string("copie faite");
             });
         },
         "Sauvegarde impossible : plus de place sur le disque pour « " +
             (dossier / "copie.db").string() + " »"},
        {"dossier absent",
         [&] {
             try {
                 sauvegarde::copier_base(config::DB_PATH, dossier / "absent" / "copie.db");
             } catch (const sauvegarde::ErreurSauvegarde& e) {
                 return std::string(e.what());
             }
             return std::string("copie faite");
         },
         "Sauvegarde impossible : le dossier « " + (dossier / "absent").string() +
             " » est introuvable"},
        {"un dossier porte le nom",
         [&] {
             fs::create_directories(dossier / "pris.db");
             try {
                 sauvegarde::copier_base(config::DB_PATH, dossier / "pris.db");
             } catch (const sauvegarde::ErreurSauvegarde& e) {
                 fs::remove(dossier / "pris.db");
                 return std::string(e.what());
             }
             return std::string("copie faite");
         },
         "Sauvegarde impossible : un dossier porte le nom « " + (dossier / "pris.db").string() +
             " »"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(c.essai(), c.raison);
        EXPECT_TRUE(fichiers(dossier).empty()) << testing::PrintToString(fichiers(dossier));
    }

    // The backup before a migration, on a full disk: init_db stops before any step, and
    // nothing stands under a backup's name.
    // (A store stamped 3 whose tables are all there: the schema script writes nothing.)
    test::construire_base_ancienne(maison.chemin() / "v3.db", 6);
    SQLite::Database(maison.chemin() / "v3.db", SQLite::OPEN_READWRITE)
        .exec("PRAGMA user_version = 3");
    db::fermer_connexions();  // a file copied over the store by hand: the program is closed
    fs::copy_file(maison.chemin() / "v3.db", config::DB_PATH, fs::copy_options::overwrite_existing);
    grossir_base(3000);
    const std::string avant = test::lire_fichier(config::DB_PATH);
    std::string erreur = test::sur_disque_plein(128 * 1024, [] {
        db::init_db();
        return std::string("migrée");
    });
    EXPECT_TRUE(erreur.starts_with("Impossible d'écrire le fichier « ")) << erreur;
    EXPECT_TRUE(erreur.ends_with(" : plus de place sur le disque.")) << erreur;
    EXPECT_TRUE(fichiers(sauvegarde::dossier_sauvegardes()).empty());
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
}

// A restore, for each kind of file offered: what it leaves as the store.
class Restauration : public AvecBase {
protected:
    Restauration() {
        db::db_cursor([](db::Curseur& cur) {
            cur.executer("INSERT INTO products (sku, nom) VALUES ('ACTUEL', 'Le magasin actuel')");
        });
        // The store as one file, as when the program is closed: what a refused restore
        // must leave exactly as it was.
        db::fermer_connexions();
        copies = maison.chemin() / "copies";
        fs::create_directories(copies);
    }
    fs::path copies;
};

TEST_F(Restauration, UneCopieBonneOuAncienneRemplaceLeMagasin) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    horloge::fixer("2026-06-02T18:30:00");
    const std::string actuel = test::contenu_base(config::DB_PATH);
    const fs::path depart = maison.chemin() / "depart.db";
    fs::copy_file(config::DB_PATH, depart);
    struct Cas {
        int version;
        std::string nom;
    };
    for (const Cas& c : {Cas{6, "stock-20260301-120000-auto.db"}, Cas{3, "ancienne.db"}}) {
        SCOPED_TRACE(c.nom);
        const fs::path fichier = copies / c.nom;
        test::construire_base_ancienne(fichier, c.version);
        const std::string octets = test::lire_fichier(fichier);

        auto resume = sauvegarde::examiner_copie(fichier);
        EXPECT_EQ(resume.version, c.version);
        EXPECT_EQ(resume.produits, 3);
        EXPECT_EQ(resume.ventes, 2);
        EXPECT_EQ(resume.derniere_vente, "2026-03-01T11:00:00");
        if (c.version == 6) {
            EXPECT_EQ(resume.date, "2026-03-01T12:00:00");  // from its name
        }

        auto avant = sauvegarde::restaurer_base(fichier);
        ASSERT_TRUE(avant);
        // Within the same second, the second former store gets a name of its own.
        EXPECT_EQ(avant->filename(), c.version == 6
                                         ? "stock-20260602-183000-avant-restauration.db"
                                         : "stock-20260602-183000-avant-restauration-2.db");
        EXPECT_EQ(test::contenu_base(*avant), actuel);
        // The copy offered is only read.
        EXPECT_EQ(test::lire_fichier(fichier), octets);

        {
            SQLite::Database base(config::DB_PATH, SQLite::OPEN_READONLY);
            EXPECT_EQ(base.execAndGet("PRAGMA user_version").getInt(), migrations::VERSION_CIBLE);
            EXPECT_EQ(base.execAndGet("SELECT group_concat(sku) FROM products").getString(),
                      "ACC-0001,ACC-0002,ACC-0003");
            // An older copy was migrated: the frozen cost exists, the lock-out table too.
            EXPECT_EQ(base.execAndGet("SELECT SUM(cout_unitaire) FROM sale_items").getDouble(),
                      0.0);
            EXPECT_EQ(base.execAndGet("SELECT COUNT(*) FROM login_attempts").getInt(), 0);
        }
        // Back to the starting store for the next case, the program closed.
        db::fermer_connexions();
        fs::copy_file(depart, config::DB_PATH, fs::copy_options::overwrite_existing);
    }
    for (const auto& nom : fichiers(config::DATA_DIR))
        EXPECT_TRUE(nom == "stock.db" || nom == "sauvegardes") << nom;
}

// The day a restore is needed, the store itself is often the damaged file: its bytes are
// kept as they are, and the copy goes in.
TEST_F(Restauration, UnMagasinEndommageEstGardeTelQuelEtRemplace) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path bonne = copies / "bonne.db";
    test::construire_base_ancienne(bonne, 6);
    const std::string magasin = test::lire_fichier(config::DB_PATH);
    const std::string abime = magasin.substr(0, 4096) + std::string(magasin.size() - 4096, 'x');
    std::ofstream(config::DB_PATH, std::ios::binary | std::ios::trunc) << abime;

    auto avant = sauvegarde::restaurer_base(bonne);
    ASSERT_TRUE(avant);
    EXPECT_EQ(test::lire_fichier(*avant), abime);
    SQLite::Database base(config::DB_PATH, SQLite::OPEN_READONLY);
    EXPECT_EQ(base.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(base.execAndGet("SELECT COUNT(*) FROM products").getInt(), 3);
}

TEST_F(Restauration, UnFichierRefuseLaisseLeMagasinIntact) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path bonne = copies / "bonne.db";
    test::construire_base_ancienne(bonne, 6);
    const std::string octets_bonne = test::lire_fichier(bonne);
    const int plus_recente = migrations::VERSION_CIBLE + 3;

    struct Cas {
        std::string nom;
        std::function<void(const fs::path&)> fabriquer;
        std::string raison;  // what the refusal says after the file's name
    };
    const std::vector<Cas> cas = {
        {"recente.db",
         [&](const fs::path& f) {
             test::construire_base_ancienne(f, 6);
             SQLite::Database(f, SQLite::OPEN_READWRITE)
                 .exec("PRAGMA user_version = " + std::to_string(plus_recente));
         },
         " vient d'une version plus récente du programme (base en version " +
             std::to_string(plus_recente) + ", programme en version " +
             std::to_string(migrations::VERSION_CIBLE) + ")"},
        {"tronquee.db",
         [&](const fs::path& f) {
             std::ofstream(f, std::ios::binary) << octets_bonne.substr(0, octets_bonne.size() / 2);
         },
         " est endommagé : la vérification d'intégrité a échoué"},
        {"notes.db", [&](const fs::path& f) { std::ofstream(f) << "Liste des courses\n"; },
         " n'est pas une base de données"},
        {"vide.db", [&](const fs::path& f) { std::ofstream{f}; }, " n'est pas une base de données"},
        {"autre.db",
         [&](const fs::path& f) {
             SQLite::Database(f, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
                 .exec("CREATE TABLE products (id INTEGER PRIMARY KEY, sku TEXT)");
         },
         " n'est pas une base de ce programme (table « categories » absente)"},
        {"absente.db", [](const fs::path&) {}, ""},
    };
    const std::string magasin = test::lire_fichier(config::DB_PATH);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path fichier = copies / c.nom;
        c.fabriquer(fichier);
        const std::string attendu =
            c.nom == "absente.db"
                ? "Restauration refusée : le fichier « " + fichier.string() + " » est introuvable"
                : "Restauration refusée : « " + fichier.string() + " »" + c.raison;
        for (bool examen : {true, false}) {
            try {
                if (examen)
                    sauvegarde::examiner_copie(fichier);
                else
                    sauvegarde::restaurer_base(fichier);
                ADD_FAILURE() << "accepté";
            } catch (const sauvegarde::CopieRefusee& e) {
                EXPECT_EQ(e.what(), attendu);
            }
        }
        EXPECT_EQ(test::lire_fichier(config::DB_PATH), magasin);
        EXPECT_EQ(fichiers(config::DATA_DIR), std::vector<std::string>{"stock.db"});
    }
}

// Copies a crafted file could carry into the shop: each is refused, with its reasons named,
// before anything of the store is touched.
TEST_F(Restauration, UneCopieQueLeProgrammeNeFeraitPasEstRefusee) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    struct Cas {
        std::string nom;
        const char* sql;                   // applied to a sound copy of the last release
        std::vector<std::string> raisons;  // each named in the refusal
    };
    const std::vector<Cas> cas = {
        {"colonnes.db",
         "PRAGMA foreign_keys = OFF;"
         "CREATE TABLE t AS SELECT id, sale_id, product_id FROM sale_items;"
         "DROP TABLE sale_items; ALTER TABLE t RENAME TO sale_items;",
         {"colonne « sale_items.quantite » absente", "colonne « sale_items.prix_unitaire » absente",
          "index « idx_sale_items_sale » absent"}},
        {"declencheur.db",
         "CREATE TRIGGER oubli AFTER INSERT ON login_attempts "
         "BEGIN DELETE FROM login_attempts; END;",
         {"déclencheur « oubli » inconnu"}},
        {"rendu.db",
         "CREATE TRIGGER rendu AFTER INSERT ON sale_items "
         "BEGIN UPDATE products SET quantite = quantite + NEW.quantite; END;",
         {"déclencheur « rendu » inconnu"}},
        {"vue.db", "CREATE VIEW comptes AS SELECT * FROM users;", {"vue « comptes » inconnue"}},
        {"table.db", "CREATE TABLE notes (texte TEXT);", {"table « notes » inconnue"}},
        {"index.db",
         "DROP INDEX idx_products_sku; CREATE UNIQUE INDEX idx_products_sku ON "
         "products(nom);",
         {"index « idx_products_sku » modifié"}},
        {"sans_comptes.db",
         "DELETE FROM users;",
         {"aucun compte administrateur n'a de mot de passe utilisable"}},
        {"empreintes.db",
         "UPDATE users SET mdp_hash = '';",
         {"aucun compte administrateur n'a de mot de passe utilisable"}},
        {"vendeurs.db",
         "UPDATE users SET role = 'vendeur';",
         {"aucun compte administrateur n'a de mot de passe utilisable"}},
        {"orphelines.db",
         "PRAGMA foreign_keys = OFF; INSERT INTO sale_items (sale_id, product_id, quantite, "
         "prix_unitaire, sous_total) VALUES (77, 3, 1, 10, 10);",
         {"des lignes de « sale_items » renvoient à des enregistrements absents"}},
    };
    const std::string magasin = test::lire_fichier(config::DB_PATH);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path fichier = copies / c.nom;
        test::construire_base_ancienne(fichier, 9);
        SQLite::Database(fichier, SQLite::OPEN_READWRITE).exec(c.sql);
        try {
            sauvegarde::restaurer_base(fichier);
            ADD_FAILURE() << "accepté";
        } catch (const sauvegarde::CopieRefusee& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("Restauration refusée : « " + fichier.string() +
                                            " » n'est pas une base que ce programme accepte : "))
                << message;
            for (const std::string& r : c.raisons)
                EXPECT_NE(message.find(r), std::string::npos) << message;
        }
        EXPECT_EQ(test::lire_fichier(config::DB_PATH), magasin);
        EXPECT_EQ(fichiers(config::DATA_DIR), std::vector<std::string>{"stock.db"});
    }
}

// A restore that finds no room for the copy says so as a restore, and changes nothing.
TEST_F(Restauration, UneRestaurationSansPlaceLeDitEtNeChangeRien) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path grosse = copies / "grosse.db";
    test::construire_base_ancienne(grosse, 9);
    {
        SQLite::Database d(grosse, SQLite::OPEN_READWRITE);
        SQLite::Transaction t(d);
        for (int i = 0; i < 2000; ++i)
            d.exec("INSERT INTO products (sku, nom) VALUES ('G-" + std::to_string(i) +
                   "', 'Produit de remplissage au nom assez long pour grossir la copie')");
        t.commit();
    }
    ASSERT_GT(fs::file_size(grosse), 128u * 1024);
    const std::string magasin = test::lire_fichier(config::DB_PATH);
    const std::string message = test::sur_disque_plein(128 * 1024, [&] {
        sauvegarde::restaurer_base(grosse);
        return std::string("restaurée");
    });
    EXPECT_EQ(message, "Restauration impossible : plus de place sur le disque pour « " +
                           config::DB_PATH.string() + " »");
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), magasin);
    EXPECT_EQ(fichiers(config::DATA_DIR), std::vector<std::string>{"stock.db"});
}

// Every release's store passes the check, once brought up to date by the program itself.
TEST_F(AvecMaison, LesBasesDeChaqueVersionSontAcceptees) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE(version);
        const fs::path f = maison.chemin() / ("v" + std::to_string(version) + ".db");
        test::construire_base_ancienne(f, version);
        EXPECT_EQ(conformite::preparer_et_verifier(f), std::vector<std::string>{});
        EXPECT_EQ(conformite::ecarts_schema(f), std::vector<std::string>{});
    }
    // A fresh store of this program too.
    db::init_db();
    EXPECT_EQ(conformite::ecarts_schema(config::DB_PATH), std::vector<std::string>{});
}

// A store the program then fails to open is taken back out: the former one returns whole.
TEST_F(Restauration, UneOuvertureQuiEchoueRemetLAncienneBase) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    const fs::path bonne = copies / "bonne.db";
    test::construire_base_ancienne(bonne, 9);
    const std::string magasin = test::lire_fichier(config::DB_PATH);
    sauvegarde::detail::ouverture = [] { throw std::runtime_error("ouverture impossible"); };
    try {
        sauvegarde::restaurer_base(bonne);
        ADD_FAILURE() << "accepté";
    } catch (const sauvegarde::CopieRefusee& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Restauration refusée : « " + bonne.string() +
                      " » n'a pas pu être ouverte après la restauration (ouverture impossible) : "
                      "l'ancienne base est remise en place");
    }
    sauvegarde::detail::ouverture = [] { db::init_db(); };
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), magasin);
    // The former store's copy stays among the backups; nothing else is left.
    EXPECT_EQ(fichiers(config::DATA_DIR), (std::vector<std::string>{"sauvegardes", "stock.db"}));
}

// A restore killed at any instant leaves the old store or the new one, never a mix.
TEST_F(AvecMaison, UnArretBrutalPendantUneRestauration) {
    SEULEMENT_SUR_FICHIER("les copies du fichier");
    // Two stores of the current version: the old release's one migrated, and it grown.
    const fs::path a = maison.chemin() / "a.db", b = maison.chemin() / "b.db";
    test::construire_base_ancienne(config::DB_PATH, 6);
    db::init_db();
    sauvegarde::copier_base(config::DB_PATH, a);
    grossir_base(400);
    sauvegarde::copier_base(config::DB_PATH, b);
    const std::string contenu_a = test::contenu_base(a), contenu_b = test::contenu_base(b);
    // The kills spread over a few restores, however long this build takes for one.
    const auto debut = std::chrono::steady_clock::now();
    sauvegarde::restaurer_base(a);
    const auto une_restauration = std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - debut)
                                      .count();
    const unsigned delai_max =
        static_cast<unsigned>(std::max<std::int64_t>(40000, 3 * une_restauration));
    fs::copy_file(a, config::DB_PATH, fs::copy_options::overwrite_existing);
    fs::remove_all(sauvegarde::dossier_sauvegardes());

    std::mt19937 hasard(20261215);
    int vus_a = 0, vus_b = 0;
    for (int tour = 0; tour < 30; ++tour) {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            ::close(tube[0]);
            for (int i = 0;; ++i) {
                try {
                    sauvegarde::restaurer_base(i % 2 ? a : b);
                } catch (...) {
                    ::_exit(2);
                }
                const char octet = 1;
                if (::write(tube[1], &octet, 1) != 1)
                    ::_exit(3);
            }
        }
        ::close(tube[1]);
        char octet;
        ASSERT_EQ(::read(tube[0], &octet, 1), 1);  // one restore done: the next is under way
        ::usleep(std::uniform_int_distribution<unsigned>(0, delai_max)(hasard));
        ::kill(enfant, SIGKILL);
        int statut = 0;
        ::waitpid(enfant, &statut, 0);
        ::close(tube[0]);
        ASSERT_TRUE(WIFSIGNALED(statut)) << "the child stopped on its own: " << statut;

        // An ordinary connection first: it rolls back what a killed scope left behind.
        EXPECT_EQ(db::db_cursor([](db::Curseur& cur) {
                      return *cur.scalaire<std::string>("PRAGMA integrity_check");
                  }),
                  "ok");
        const std::string contenu = test::contenu_base(config::DB_PATH);
        ASSERT_TRUE(contenu == contenu_a || contenu == contenu_b) << "tour " << tour;
        (contenu == contenu_a ? vus_a : vus_b)++;
    }
    // Both outcomes occur, so the kills did land at different stages.
    EXPECT_GT(vus_a, 0);
    EXPECT_GT(vus_b, 0);
}

}  // namespace
