#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>

#include <fstream>
#include <stdexcept>

#include "base/config.h"
#include "database/db.h"
#include "database/migrations.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

using test::AvecBase;
using test::AvecMaison;

std::int64_t compter(const char* table) {
    return db::db_cursor([&](db::Curseur& cur) {
        return *cur.scalaire<std::int64_t>(std::string("SELECT COUNT(*) FROM ") + table);
    });
}

TEST_F(AvecMaison, LaPorteeValideRetourneEtAnnule) {
    SEULEMENT_SUR_FICHIER("le rowid d'une table sans clé");
    db::db_cursor([](db::Curseur& cur) { cur.script("CREATE TABLE t (x INTEGER)"); });

    // A value returned from inside the scope is returned, and the scope commits.
    auto id = db::db_cursor([](db::Curseur& cur) {
        return cur.inserer("INSERT INTO t (x) VALUES (?) RETURNING rowid", 1);
    });
    EXPECT_EQ(id, 1);

    // Anything thrown after writes rolls them back and reaches the caller unchanged.
    struct Echec : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(db::db_cursor([](db::Curseur& cur) {
                     cur.executer("INSERT INTO t (x) VALUES (?)", 2);
                     cur.executer("INSERT INTO t (x) VALUES (?)", 3);
                     throw Echec("non");
                 }),
                 Echec);
    EXPECT_EQ(compter("t"), 1);
}

TEST_F(AvecBase, LesReferencesSontVerifieesEtLesIdsJamaisRedonnes) {
    EXPECT_THROW(db::db_cursor([](db::Curseur& cur) {
                     cur.executer("INSERT INTO products (sku, nom, category_id) VALUES (?, ?, ?)",
                                  "X-1", "x", 999);
                 }),
                 db::ErreurBase);
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("INSERT INTO products (sku, nom) VALUES ('A', 'a'), ('B', 'b')");
        cur.executer(
            "INSERT INTO stock_movements (product_id, type, quantite) VALUES (2, 'entree', 1)");
    });
    EXPECT_THROW(
        db::db_cursor([](db::Curseur& cur) { cur.executer("DELETE FROM products WHERE id = 2"); }),
        db::ErreurBase);
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("DELETE FROM stock_movements");
        cur.executer("DELETE FROM products WHERE id = 2");
        // Never the deleted product's id again (the server may also pass over an id that a
        // refused insertion had taken).
        const std::int64_t id =
            cur.inserer("INSERT INTO products (sku, nom) VALUES ('C', 'c') RETURNING id");
        EXPECT_GE(id, 3);
        EXPECT_LE(id, 4);
    });
}

TEST_F(AvecMaison, InitDbSurUneMaisonNeuve) {
    SEULEMENT_SUR_FICHIER(
        "un fichier neuf passe par chaque migration, une base neuve du serveur naît à la dernière "
        "version");
    auto faites = db::init_db();
    const std::vector<std::string> attendues = {
        "v1 — Colonne vendeur sur les ventes",
        "v2 — Code-barres fabricant sur les produits",
        "v3 — Forçage du changement de mot de passe",
        "v4 — Coût d'achat figé sur les lignes de vente",
        "v5 — Index de recherche produits et ventes",
        "v6 — Suivi des tentatives de connexion",
    };
    ASSERT_EQ(faites.size(), migrations::MIGRATIONS.size());
    EXPECT_EQ(std::vector<std::string>(faites.begin(), faites.begin() + 6), attendues);
    EXPECT_EQ(faites.back(), "v19 — Fournisseurs, réceptions au coût et catégories ordonnées");
    EXPECT_FALSE(std::filesystem::exists(config::DATA_DIR / "sauvegardes"));
    db::db_cursor([](db::Curseur& cur) {
        EXPECT_EQ(*cur.scalaire<int>("PRAGMA user_version"), migrations::VERSION_CIBLE);
        auto cats = cur.tous("SELECT id, nom FROM categories ORDER BY id");
        ASSERT_EQ(cats.size(), 8u);
        for (std::size_t i = 0; i < cats.size(); ++i) {
            EXPECT_EQ(cats[i].entier("id"), static_cast<std::int64_t>(i + 1));
            EXPECT_EQ(cats[i].texte("nom"), db::CATEGORIES_DE_BASE[i]);
        }
        EXPECT_EQ(*cur.scalaire<int>("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND name LIKE 'idx_%'"),
                  36);  // search, report, return and catalogue indexes, payments and drawer
                        // sessions, stocktakes, folded user names, parked tickets and the sales
                        // history's, customers and ledger, the drawer's openings, then receptions
                        // and cost corrections
        EXPECT_EQ(*cur.scalaire<int>("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite_%'"),
                  27);  // the eight of the schema, returns, payments and drawer sessions,
                        // stocktakes, parked tickets, customers and their ledger, the
                        // drawer's openings, then suppliers, receptions with their lines and cost
                        // corrections
    });

    // A second start changes nothing; an emptied category table is seeded again.
    auto avant = test::lire_fichier(config::DB_PATH);
    EXPECT_TRUE(db::init_db().empty());
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
    db::db_cursor([](db::Curseur& cur) { cur.executer("DELETE FROM categories"); });
    EXPECT_TRUE(db::init_db().empty());
    EXPECT_EQ(compter("categories"), 8);
}

TEST_F(AvecMaison, UnFichierQuiNEstPasUneBaseEstRefuseSansEtreTouche) {
    SEULEMENT_SUR_FICHIER("un fichier qui n'est pas une base");
    std::ofstream(config::DB_PATH, std::ios::binary) << std::string(4096, 'x');
    EXPECT_THROW(db::init_db(), db::ErreurBase);
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), std::string(4096, 'x'));
    EXPECT_FALSE(std::filesystem::exists(config::DATA_DIR / "sauvegardes"));
}

TEST_F(AvecBase, UneBaseVerrouilleeEchoueApresLeDelaiSansBloquer) {
    SEULEMENT_SUR_FICHIER("le verrou d'écriture du fichier");
    int vers_enfant[2], vers_parent[2];
    ASSERT_EQ(pipe(vers_enfant), 0);
    ASSERT_EQ(pipe(vers_parent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child takes the write lock, says so, and holds it until the parent
        // closes its pipe.
        close(vers_enfant[1]);
        close(vers_parent[0]);
        char pret = 'n';
        try {
            SQLite::Database autre(config::DB_PATH, SQLite::OPEN_READWRITE);
            autre.exec("BEGIN EXCLUSIVE");
            pret = 'o';
            (void)!write(vers_parent[1], &pret, 1);
            char c;
            (void)!read(vers_enfant[0], &c, 1);
        } catch (...) {
            (void)!write(vers_parent[1], &pret, 1);
        }
        _exit(0);
    }
    close(vers_enfant[0]);
    close(vers_parent[1]);
    char pret = 'n';
    ASSERT_EQ(read(vers_parent[0], &pret, 1), 1);
    ASSERT_EQ(pret, 'o');

    db::BUSY_TIMEOUT_MS = 200;
    EXPECT_THROW(db::db_cursor([](db::Curseur& cur) {
                     cur.executer("INSERT INTO categories (nom) VALUES ('Verrou')");
                 }),
                 db::ErreurBase);
    close(vers_enfant[1]);
    int statut = 0;
    waitpid(pid, &statut, 0);
    close(vers_parent[0]);
    db::BUSY_TIMEOUT_MS = 5000;
    EXPECT_EQ(compter("categories"), 8);
}

}  // namespace
