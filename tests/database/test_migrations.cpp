/*
 * Tests the upgrade of the store file: db::init_db brings an older store to VERSION_CIBLE by
 * applying the pending entries of migrations::MIGRATIONS, returns the titles of the steps it ran,
 * and copies the file into DATA_DIR/sauvegardes before upgrading an older store. Old stores come
 * from construire_base_ancienne at a chosen version, and several tests bring them partway with
 * migrations::detail::appliquer over a prefix of MIGRATIONS, then write rows, before letting
 * init_db run the rest. The helpers read the backup folder, a table's columns in declaration order
 * and the current version, each in its own db_cursor scope so they see only committed state. The
 * last two tests call one step again over rows written by a fully upgraded store.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>

#include "base/config.h"
#include "base/horloge.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/models.h"
#include "support/base_ancienne.h"
#include "support/comptage.h"
#include "support/contenu_base.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;
using test::AvecMaison;

// Lists whatever sits in DATA_DIR/sauvegardes, in directory order, and returns an empty list when
// the folder was never made; tests use that to tell that no backup was taken.
std::vector<fs::path> sauvegardes() {
    std::vector<fs::path> liste;
    fs::path dossier = config::DATA_DIR / "sauvegardes";
    // Checked first because directory_iterator throws on a missing directory.
    if (fs::exists(dossier))
        for (const auto& e : fs::directory_iterator(dossier))
            liste.push_back(e.path());
    return liste;
}

std::vector<std::string> colonnes_ordonnees(const std::string& table) {
    return db::db_cursor([&](db::Curseur& cur) {
        std::vector<std::string> noms;
        for (const auto& l : cur.tous("SELECT name FROM pragma_table_info(?) ORDER BY cid", table))
            noms.push_back(l.texte("name"));
        return noms;
    });
}

// Runs in a fresh scope, so it reports the version that init_db or appliquer committed.
int version() {
    return db::db_cursor([](db::Curseur& cur) { return migrations::version_actuelle(cur); });
}

TEST_F(AvecMaison, DepuisUneBaseDAvantLesVersions) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 0);
    // The clock is pinned so the backup's name is known: 2026-05-01T14:03:09 becomes
    // stock-20260501-140309, followed by -avant-v0.db for the version the store had before the
    // run.
    horloge::fixer("2026-05-01T14:03:09");
    auto faites = db::init_db();
    // From version 0 every step runs, so there is one title per MIGRATIONS entry.
    EXPECT_EQ(faites.size(), migrations::MIGRATIONS.size());
    EXPECT_EQ(version(), migrations::VERSION_CIBLE);

    auto copies = sauvegardes();
    // One backup for the whole run, not one per step.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "stock-20260501-140309-avant-v0.db");

    // The added columns stand after the others; old lines get a frozen cost of 0.
    EXPECT_EQ(
        colonnes_ordonnees("sales"),
        (std::vector<std::string>{"id", "date", "total", "mode_paiement", "vendeur", "montant_recu",
                                  "monnaie_rendue", "session_id", "client_id", "remise_ticket",
                                  "gros", "remise_autorisee_par", "caisse", "cle_vente"}));
    // Only the last four columns are checked, so the test does not depend on how many sale_items
    // had before.
    auto lignes = colonnes_ordonnees("sale_items");
    EXPECT_EQ(
        std::vector<std::string>(lignes.end() - 4, lignes.end()),
        (std::vector<std::string>{"cout_unitaire", "prix_catalogue", "remise", "remise_ticket"}));
    auto produits = colonnes_ordonnees("products");
    EXPECT_EQ(std::vector<std::string>(produits.end() - 4, produits.end()),
              (std::vector<std::string>{"code_barres", "archive", "recherche", "prix_gros"}));
    EXPECT_EQ(colonnes_ordonnees("users").back(), "nom_cle");
    db::db_cursor([](db::Curseur& cur) {
        auto l = cur.un("SELECT cout_unitaire, sous_total FROM sale_items WHERE id = 1");
        EXPECT_EQ(l->reel("cout_unitaire"), 0.0);
        EXPECT_EQ(l->reel("sous_total"), 5000.0);
        EXPECT_TRUE(cur.un("SELECT vendeur FROM sales WHERE id = 1")->est_null("vendeur"));
        // The one till there was.
        EXPECT_EQ(*cur.scalaire<std::string>("SELECT caisse FROM sales WHERE id = 1"), "Caisse 1");
        // Existing users are not flagged to change their password by the added column.
        EXPECT_EQ(*cur.scalaire<int>("SELECT doit_changer_mdp FROM users"), 0);
        // Categories already there: no seeding.
        EXPECT_EQ(*cur.scalaire<int>("SELECT COUNT(*) FROM categories"), 2);
    });
}

TEST_F(AvecMaison, DepuisLaVersionTroisAvecProduits) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 3);
    // From version 3 the first three steps are skipped: the list starts at v4, holds
    // MIGRATIONS.size() - 3 titles and still ends at v19.
    auto faites = db::init_db();
    const std::vector<std::string> attendues = {
        "v4 — Coût d'achat figé sur les lignes de vente",
        "v5 — Index de recherche produits et ventes",
        "v6 — Suivi des tentatives de connexion",
    };
    ASSERT_EQ(faites.size(), migrations::MIGRATIONS.size() - 3);
    EXPECT_EQ(std::vector<std::string>(faites.begin(), faites.begin() + 3), attendues);
    EXPECT_EQ(faites.back(), "v19 — Fournisseurs, réceptions au coût et catégories ordonnées");
    EXPECT_EQ(version(), migrations::VERSION_CIBLE);
    // The returns' tables are there, empty, and take a return of an old sale.
    db::db_cursor([](db::Curseur& cur) {
        EXPECT_EQ(*cur.scalaire<int>("SELECT COUNT(*) FROM sale_returns"), 0);
        cur.executer(
            "INSERT INTO sale_returns (sale_id, date, mode_remboursement, total)"
            " VALUES (1, '2026-03-02T10:00:00', 'Espèces', 2500)");
        cur.executer(
            "INSERT INTO return_items (return_id, sale_item_id, quantite, prix_unitaire)"
            " VALUES (1, 1, 1, 2500)");
        // remis_en_stock was not given in the insert, so this 1 is its default.
        EXPECT_EQ(*cur.scalaire<int>("SELECT remis_en_stock FROM return_items"), 1);
        EXPECT_THROW(cur.executer("INSERT INTO return_items (return_id, sale_item_id, quantite,"
                                  " prix_unitaire) VALUES (1, 99, 1, 1)"),
                     db::ErreurBase);
    });
    auto copies = sauvegardes();
    ASSERT_EQ(copies.size(), 1u);
    // The backup's name ends with the version the store had before the run.
    EXPECT_TRUE(copies[0].filename().string().ends_with("-avant-v3.db"));
}

// What an older release could leave (stock below zero, one maker code on two active
// products, two open drawers for one cashier on one till) is made to fit the new rules
// without losing anything; then the store itself refuses what breaks them.
TEST_F(AvecMaison, LesReglesAPlusieursCaissesTiennentApresLaMiseAJour) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 9);
    db::db_cursor([](db::Curseur& cur) {
        // The first ten entries are applied in the same scope as the rows below, leaving a
        // version-10 store that already breaks the rules before init_db runs the remaining steps.
        migrations::detail::appliquer(
            cur, {migrations::MIGRATIONS.begin(), migrations::MIGRATIONS.begin() + 10});
        // Stock of -3 on ACC-0002, one barcode on ACC-0001 and ACC-0003, and two open sessions for
        // kim on P1 beside one on P2.
        cur.executer("UPDATE products SET quantite = -3 WHERE sku = 'ACC-0002'");
        cur.executer(
            "UPDATE products SET code_barres = '3760000000017'"
            " WHERE sku IN ('ACC-0001', 'ACC-0003')");
        cur.script(
            "INSERT INTO cash_sessions (caisse, vendeur, ouverture) VALUES"
            " ('P1', 'kim', '2026-03-01T08:00:00'), ('P1', 'kim', '2026-03-02T08:00:00'),"
            " ('P2', 'kim', '2026-03-02T09:00:00')");
    });
    ASSERT_EQ(version(), 10);
    db::init_db();
    EXPECT_EQ(version(), migrations::VERSION_CIBLE);
    auto compte = [](const char* sql) { return test::compter(sql); };
    // The stock of -3 is raised to 0, and the gap is written as adjustment movements summing to 3,
    // so the history still accounts for it.
    EXPECT_EQ(compte("SELECT quantite FROM products WHERE sku = 'ACC-0002'"), 0);
    EXPECT_EQ(compte("SELECT SUM(quantite) FROM stock_movements WHERE type = 'ajustement'"
                     " AND product_id = 2 AND motif LIKE 'Stock négatif%'"),
              3);
    // Of the two products sharing a barcode, ACC-0001 stays active and ACC-0003 is archived.
    EXPECT_EQ(compte("SELECT archive FROM products WHERE sku = 'ACC-0001'"), 0);
    EXPECT_EQ(compte("SELECT archive FROM products WHERE sku = 'ACC-0003'"), 1);
    // Kim's earlier open session on P1 is closed at the opening time of the later one, which
    // leaves two open sessions: the later one on P1 and the one on P2.
    EXPECT_EQ(compte("SELECT COUNT(*) FROM cash_sessions WHERE id = 1"
                     " AND cloture = '2026-03-02T08:00:00'"),
              1);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM cash_sessions WHERE cloture IS NULL"), 2);
    // nom_cle is filled on existing users, and exactly one row gets 'patron'.
    EXPECT_EQ(compte("SELECT COUNT(*) FROM users WHERE nom_cle = 'patron'"), 1);

    struct Cas {
        const char* sql;
        bool refuse;
    };
    // Refused cases each break one rule: stock below zero, a shared barcode on two active products
    // (by unarchiving or by setting it), a second open session for one cashier on one till, and
    // deleting a product still referenced. Another cashier on P1 and a stock increase pass.
    const std::vector<Cas> cas = {
        {"UPDATE products SET quantite = quantite - 1 WHERE sku = 'ACC-0002'", true},
        {"UPDATE products SET archive = 0 WHERE sku = 'ACC-0003'", true},
        {"INSERT INTO cash_sessions (caisse, vendeur, ouverture)"
         " VALUES ('P1', 'kim', '2026-03-03T08:00:00')",
         true},
        {"DELETE FROM products WHERE sku = 'ACC-0001'", true},  // references still checked
        {"UPDATE products SET code_barres = '3760000000017' WHERE sku = 'ACC-0002'", true},
        {"INSERT INTO cash_sessions (caisse, vendeur, ouverture)"
         " VALUES ('P1', 'lea', '2026-03-03T08:00:00')",
         false},
        {"UPDATE products SET quantite = quantite + 1 WHERE sku = 'ACC-0002'", false},
    };
    // Each case runs in its own scope, so a refusal rolls back only that statement and the later
    // cases start from the same rows.
    for (const Cas& c : cas) {
        try {
            db::db_cursor([&](db::Curseur& cur) { cur.executer(c.sql); });
            EXPECT_FALSE(c.refuse) << c.sql;
        } catch (const db::ErreurBase& e) {
            EXPECT_TRUE(c.refuse) << c.sql;
            // A refusal must come out as a constraint error, not as any other kind of ErreurBase.
            EXPECT_EQ(e.genre(), db::ErreurBase::Genre::contrainte) << c.sql;
        }
    }
}

TEST_F(AvecMaison, LesTicketsEnAttenteArriventApresUneCopieDeLaBase) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 9);
    db::db_cursor([](db::Curseur& cur) {
        // The store is left at version 13, so the coming run must back it up under that number.
        migrations::detail::appliquer(
            cur, {migrations::MIGRATIONS.begin(), migrations::MIGRATIONS.begin() + 13});
    });
    ASSERT_EQ(version(), 13);
    // The folder is emptied so that the single backup counted below can only come from this
    // init_db.
    fs::remove_all(config::DATA_DIR / "sauvegardes");
    db::init_db();
    EXPECT_EQ(version(), migrations::VERSION_CIBLE);
    auto copies = sauvegardes();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].filename().string().find("-avant-v13.db"), std::string::npos);
    // A parked line outlives its product's deletion (its name stays), and goes with its ticket.
    db::db_cursor([](db::Curseur& cur) {
        const auto id = cur.inserer(
            "INSERT INTO parked_tickets (libelle, caisse, date, total)"
            " VALUES ('', 'Caisse 1', '2026-03-01T08:00:00', 100) RETURNING id");
        cur.executer(
            "INSERT INTO parked_ticket_items (ticket_id, rang, product_id, nom, sku, quantite,"
            " prix_unitaire) VALUES (?, 1, 1, 'x', 'ACC-0001', 1, 100)",
            id);
    });
    // The parked line holds a product_id of 1 before the product goes.
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM parked_ticket_items WHERE product_id = 1"), 1);
    db::db_cursor([](db::Curseur& cur) {
        // The product's movements and sale lines are deleted first, since they still reference it
        // and would block its deletion.
        cur.executer("DELETE FROM stock_movements WHERE product_id = 1");
        cur.executer("DELETE FROM sale_items WHERE product_id = 1");
        cur.executer("DELETE FROM products WHERE id = 1");
    });
    // The parked line stays, with its product_id set to NULL.
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM parked_ticket_items WHERE product_id IS NULL"),
              1);
    db::db_cursor([](db::Curseur& cur) { cur.executer("DELETE FROM parked_tickets"); });
    // Deleting the ticket takes its lines with it.
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM parked_ticket_items"), 0);
}

// A store of the previous version is backed up, then gets the drawer's openings: each
// names an existing drawer session, or none.
TEST_F(AvecMaison, LesOuverturesDuTiroirApresLaVersionDixSept) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 9);
    db::db_cursor([](db::Curseur& cur) {
        // Seventeen steps leave a version-17 store, and the session written here gets id 1 for the
        // openings to name.
        migrations::detail::appliquer(
            cur, {migrations::MIGRATIONS.begin(), migrations::MIGRATIONS.begin() + 17});
        cur.executer(
            "INSERT INTO cash_sessions (caisse, vendeur, ouverture) VALUES ('Caisse 1', 'kim',"
            " '2026-03-01T08:00:00')");
    });
    ASSERT_EQ(version(), 17);
    horloge::fixer("2026-05-01T14:03:09");
    // From 17 only v18 and v19 run, and init_db returns their titles in that order.
    EXPECT_EQ(db::init_db(),
              (std::vector<std::string>{
                  "v18 — Ouvertures du tiroir-caisse",
                  "v19 — Fournisseurs, réceptions au coût et catégories ordonnées"}));
    EXPECT_EQ(version(), migrations::VERSION_CIBLE);
    auto copies = sauvegardes();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "stock-20260501-140309-avant-v17.db");
    EXPECT_EQ(colonnes_ordonnees("cash_drawer_openings"),
              (std::vector<std::string>{"id", "session_id", "vendeur", "date", "caisse"}));
    db::db_cursor([](db::Curseur& cur) {
        // Session 1 exists and NULL names none; both inserts are accepted.
        for (const char* session : {"1", "NULL"})
            cur.executer(std::string("INSERT INTO cash_drawer_openings (session_id, vendeur, date,"
                                     " caisse) VALUES (") +
                         session + ", 'kim', '2026-05-01T15:00:00', 'Caisse 1')");
    });
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM cash_drawer_openings"), 2);
    try {
        db::db_cursor([](db::Curseur& cur) {
            cur.executer(
                "INSERT INTO cash_drawer_openings (session_id, vendeur, date, caisse) VALUES"
                " (99, 'kim', '2026-05-01T15:00:00', 'Caisse 1')");
        });
        // Reached only if an opening naming the unknown session 99 went through.
        ADD_FAILURE() << "session inconnue acceptée";
    } catch (const db::ErreurBase& e) {
        EXPECT_EQ(e.genre(), db::ErreurBase::Genre::contrainte);
    }
}

TEST_F(AvecMaison, LaSauvegardeGardeContenuDatesEtDroits) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 3);
    // Mode 0640 and the two times below are set so the test can see the backup keep them;
    // utimensat takes the access time first, then the modification time.
    fs::permissions(config::DB_PATH, fs::perms(0640), fs::perm_options::replace);
    auto contenu = test::contenu_base(config::DB_PATH);
    timespec temps[2] = {{1700000000, 0}, {1710000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, config::DB_PATH.c_str(), temps, 0), 0);

    // The result tests false when nothing was copied, as checked at the end once the file is gone.
    auto copie = migrations::sauvegarder_base(3);
    ASSERT_TRUE(copie);
    struct stat st {};
    ASSERT_EQ(stat(copie->c_str(), &st), 0);
    EXPECT_EQ(test::contenu_base(*copie), contenu);
    // Only the permission bits are compared; masking with 07777 drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_atim.tv_sec, 1700000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1710000000);

    fs::remove(config::DB_PATH);
    // With no store file there is nothing to copy.
    EXPECT_FALSE(migrations::sauvegarder_base(3));
}

TEST_F(AvecMaison, UneBaseCouranteNEstNiSauvegardeeNiChangee) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 6);
    // The first run upgrades from 6 and backs up; the folder is then removed so that any backup by
    // the second run would show.
    db::init_db();
    fs::remove_all(config::DATA_DIR / "sauvegardes");
    auto avant = test::lire_fichier(config::DB_PATH);
    // At the target version init_db runs nothing, takes no backup and leaves the file byte for
    // byte.
    EXPECT_TRUE(db::init_db().empty());
    EXPECT_TRUE(sauvegardes().empty());
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
}

TEST_F(AvecMaison, UneBasePlusRecenteEstRefuseeIntacte) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    {
        // Newer and lacking a table: the schema script must not run either.
        SQLite::Database base(config::DB_PATH, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // user_version is set one above VERSION_CIBLE, and the store holds only a products table.
        base.exec(
            "CREATE TABLE products (id INTEGER PRIMARY KEY, sku TEXT); "
            "INSERT INTO products (sku) VALUES ('X'); PRAGMA user_version = " +
            std::to_string(migrations::VERSION_CIBLE + 1) + ";");
    }
    auto avant = test::lire_fichier(config::DB_PATH);
    try {
        db::init_db();
        FAIL() << "BaseTropRecente attendue";
    } catch (const migrations::BaseTropRecente& e) {
        const std::string v = std::to_string(migrations::VERSION_CIBLE);
        const std::string attendu = "La base est en version " +
                                    std::to_string(migrations::VERSION_CIBLE + 1) +
                                    ", l'application ne connaît que la version " + v +
                                    ". Mettez l'application à jour avant de continuer, sous "
                                    "peine de corrompre les données.";
        // The message names both the store's version and the one the application knows.
        EXPECT_EQ(e.what(), attendu);
    }
    // The refusal comes before any write or backup.
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
    EXPECT_TRUE(sauvegardes().empty());
}

TEST_F(AvecMaison, DepuisLaVersionSixLesVentesEtLeStockRestent) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 6);
    // Each count runs in its own scope, so it reads committed state.
    auto compte = [](const char* sql) {
        return db::db_cursor([&](db::Curseur& cur) { return *cur.scalaire<std::int64_t>(sql); });
    };
    const char* const comptes[] = {
        "SELECT COUNT(*) FROM products",   "SELECT SUM(quantite) FROM products",
        "SELECT COUNT(*) FROM sales",      "SELECT SUM(total) FROM sales",
        "SELECT COUNT(*) FROM sale_items", "SELECT COUNT(*) FROM stock_movements"};
    std::vector<std::int64_t> avant;
    for (const char* sql : comptes)
        avant.push_back(compte(sql));

    const auto faites = db::init_db();
    // From 6, VERSION_CIBLE - 6 steps run; the third is v9, after v7 and v8.
    ASSERT_EQ(faites.size(), static_cast<std::size_t>(migrations::VERSION_CIBLE - 6));
    EXPECT_EQ(faites[2], "v9 — Produits archivés et recherche sans accents");
    EXPECT_EQ(version(), migrations::VERSION_CIBLE);
    auto copies = sauvegardes();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].filename().string().ends_with("-avant-v6.db"));
    // Every count and sum matches the one taken before the upgrade.
    for (std::size_t i = 0; i < avant.size(); ++i)
        EXPECT_EQ(compte(comptes[i]), avant[i]) << comptes[i];

    // Nothing is archived; the existing rows are found by the folded search.
    EXPECT_EQ(compte("SELECT COUNT(*) FROM products WHERE archive = 0"), 3);
    // recherche is filled on every existing row.
    EXPECT_EQ(compte("SELECT COUNT(*) FROM products WHERE recherche IS NULL"), 0);
    ASSERT_EQ(models::lister_produits("cable").size(), 1u);
    // The search ignores case here: 'CABLE usb' finds ACC-0002 just as 'cable' does.
    EXPECT_EQ(models::lister_produits("CABLE usb")[0].sku, "ACC-0002");
    EXPECT_EQ(models::lister_produits("volt")[0].sku, "ACC-0003");
    EXPECT_EQ(compte("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_products_catalogue'"),
              1);
}

TEST_F(AvecMaison, UneEtapeQuiEchoueDefaitToutLeLot) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 3);
    {
        // An object already named like an index of step 5 makes that step fail.
        SQLite::Database base(config::DB_PATH, SQLite::OPEN_READWRITE);
        // A view named idx_sales_date takes the name that step 5 gives an index.
        base.exec("CREATE VIEW idx_sales_date AS SELECT 1");
    }
    // Step 5 fails and the whole run is undone: the version stays 3, and step 4's cout_unitaire
    // column is gone as well.
    EXPECT_THROW(db::init_db(), db::ErreurBase);
    EXPECT_EQ(version(), 3);
    auto cols = colonnes_ordonnees("sale_items");
    EXPECT_EQ(std::count(cols.begin(), cols.end(), "cout_unitaire"), 0);
    EXPECT_EQ(sauvegardes().size(), 1u);  // the backup taken before the run stays
}

TEST_F(AvecMaison, CeQuiCompteCommeDesDonnees) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    // Only the bare schema, with no migration run.
    db::db_cursor([](db::Curseur& cur) { cur.script(db::SCHEMA); });
    auto donnees = [] {
        return db::db_cursor(
            [](db::Curseur& cur) { return migrations::base_contient_des_donnees(cur); });
    };
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("INSERT INTO categories (nom) VALUES ('Coques')");
        cur.executer("INSERT INTO settings (cle, valeur) VALUES ('nom_boutique', 'X')");
    });
    // Categories and settings alone do not count as data; a user does.
    EXPECT_FALSE(donnees());
    db::db_cursor([](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO users (nom_utilisateur, mdp_hash, role) VALUES ('a', 'h', 'admin')");
    });
    EXPECT_TRUE(donnees());
}

TEST_F(AvecMaison, ColonnesEtAjoutDeColonne) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    db::db_cursor([](db::Curseur& cur) {
        cur.script(db::SCHEMA);
        EXPECT_TRUE(migrations::detail::colonnes(cur, "settings") ==
                    (std::set<std::string>{"cle", "valeur"}));
        // ajouter_colonne returns true when it adds the column and false when the column is
        // already there.
        EXPECT_TRUE(migrations::detail::ajouter_colonne(cur, "settings", "note", "TEXT"));
        EXPECT_FALSE(migrations::detail::ajouter_colonne(cur, "settings", "note", "TEXT"));
        // The written version is what version_actuelle reads back, and the pending steps are the
        // entries after it, starting with numero 5.
        migrations::detail::ecrire_version(cur, 4);
        EXPECT_EQ(migrations::version_actuelle(cur), 4);
        auto attente = migrations::migrations_en_attente(cur);
        ASSERT_EQ(attente.size(), migrations::MIGRATIONS.size() - 4);
        EXPECT_EQ(attente[0].numero, 5);
    });
}

}  // namespace

// Rows written before tills had names take their drawer session's till, else "Caisse 1";
// a sale's key is unique.
TEST_F(AvecMaison, LesLignesAnciennesPrennentLaCaisseDeLeurSession) {
    // A fully upgraded store, in which rows are then written as an older release would have left
    // them.
    db::init_db();
    db::db_cursor([](db::Curseur& cur) {
        // One session on 'Comptoir 2', one sale tied to it and one not, a payment of the tied sale
        // and a cash movement of the session.
        const std::int64_t session = cur.inserer(
            "INSERT INTO cash_sessions (caisse, vendeur, ouverture) VALUES ('Comptoir 2', 'awa',"
            " '2026-05-01T08:00:00') RETURNING id");
        const std::int64_t avec = cur.inserer(
            "INSERT INTO sales (date, total, mode_paiement, session_id) VALUES"
            " ('2026-05-01T09:00:00', 500, 'Espèces', ?) RETURNING id",
            session);
        cur.inserer(
            "INSERT INTO sales (date, total, mode_paiement) VALUES"
            " ('2026-05-01T09:05:00', 300, 'Espèces') RETURNING id");
        cur.executer(
            "INSERT INTO sale_payments (sale_id, mode, montant) VALUES (?, 'Espèces', 500)", avec);
        cur.executer(
            "INSERT INTO cash_movements (session_id, date, type, montant, motif) VALUES"
            " (?, '2026-05-01T10:00:00', 'entree', 100, 'Monnaie')",
            session);
        // The step again over these rows, as over a store of the previous version.
        migrations::detail::v17_plusieurs_caisses(cur);
        // The tied sale takes its session's till; the one without a session gets 'Caisse 1'.
        EXPECT_EQ(*cur.scalaire<std::string>("SELECT caisse FROM sales WHERE id = ?", avec),
                  "Comptoir 2");
        EXPECT_EQ(*cur.scalaire<std::string>("SELECT caisse FROM sales WHERE id <> ?", avec),
                  "Caisse 1");
        EXPECT_EQ(*cur.scalaire<std::string>("SELECT caisse FROM sale_payments"), "Comptoir 2");
        EXPECT_EQ(*cur.scalaire<std::string>("SELECT caisse FROM cash_movements"), "Comptoir 2");
        // One sale takes the key 'k'; giving the same key to the other sale must then fail.
        cur.executer("UPDATE sales SET cle_vente = 'k' WHERE id = ?", avec);
    });
    EXPECT_ANY_THROW(db::db_cursor([](db::Curseur& cur) {
        cur.executer("UPDATE sales SET cle_vente = 'k' WHERE cle_vente IS NULL");
    }));
}

// Categories of an older store keep the order they were shown in (by name), the base ones
// are marked; the receptions' tables take a draft.
TEST_F(AvecMaison, LesCategoriesAnciennesGardentLeurOrdre) {
    db::init_db();
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("INSERT INTO categories (nom) VALUES ('Accessoires auto')");
        // ordre and base are zeroed, then dropped, so step 19 meets the table as it was before
        // that step and fills both columns itself.
        cur.executer("UPDATE categories SET ordre = 0, base = 0");
        // The step again over these rows, as over a store of the previous version (the
        // columns then absent: the step fills them only when it adds them).
        for (const char* col : {"ordre", "base"})
            cur.script(std::string("ALTER TABLE categories DROP COLUMN ") + col);
        migrations::detail::v19_fournisseurs_et_receptions(cur);
        // A draft reception is accepted; the insert with status 'perdue' below is refused.
        const std::int64_t id = cur.inserer(
            "INSERT INTO receptions (statut, cree_le) VALUES ('brouillon', '2026-06-01T08:00:00')"
            " RETURNING id");
        EXPECT_GT(id, 0);
    });
    EXPECT_ANY_THROW(db::db_cursor([](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO receptions (statut, cree_le) VALUES ('perdue', '2026-06-01T08:00:00')");
    }));
    // Base categories are marked with '*'. The expected order follows the names' byte order:
    // 'Coques' before 'Câbles' and 'Écouteurs' last, since accented letters encode above ASCII in
    // UTF-8.
    std::vector<std::string> noms;
    for (const db::Ligne& l : db::db_lecture([](db::Curseur& cur) {
             return cur.tous("SELECT nom, base FROM categories ORDER BY ordre, id");
         }))
        noms.push_back(l.texte("nom") + (l.entier("base") ? "*" : ""));
    EXPECT_THAT(noms, ::testing::ElementsAre("Accessoires auto", "Autres*", "Batteries externes*",
                                             "Chargeurs*", "Coques*", "Câbles*",
                                             "Protections écran*", "Supports*", "Écouteurs*"));
}
