// The connections each thread keeps to the store file: closed with their thread, opened
// again when another file takes the store's place, closed before a restore so that the
// store's write-ahead journal never meets another file. And the journal's mode of the
// store and of every copy made of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "base/config.h"
#include "base/horloge.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/sauvegarde.h"
#include "support/base_ancienne.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;
using test::AvecBase;
using test::AvecMaison;
using test::fichiers;

// How many descriptors of this process are open on the file `chemin`. Each connection
// to a store in the write-ahead journal's mode holds its own on the journal (SQLite may
// keep the database file's own open for the locks of the others).
int descripteurs_sur(const fs::path& chemin) {
    int n = 0;
    std::error_code ec;
    const fs::path vrai = fs::canonical(chemin, ec);
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code e2;
        if (fs::read_symlink(e.path(), e2) == vrai && !e2)
            ++n;
    }
    return n;
}

std::int64_t produits() {
    return db::db_lecture([](db::Curseur& cur) {
        return *cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM products");
    });
}

void ajouter_produit(const std::string& sku) {
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("INSERT INTO products (sku, nom) VALUES (?, ?)", sku, "Produit " + sku);
    });
}

// A thread that runs what it is given, one job at a time, and keeps its connection
// between jobs, as the window's thread does.
class Fil {
public:
    Fil() : m_fil([this] { boucle(); }) {}
    ~Fil() {
        {
            std::lock_guard<std::mutex> g(m_verrou);
            m_fin = true;
        }
        m_cv.notify_all();
        m_fil.join();
    }
    // Runs `travail` on the thread and waits for it; rethrows what it threw.
    void faire(std::function<void()> travail) {
        std::unique_lock<std::mutex> g(m_verrou);
        m_travail = std::move(travail);
        m_erreur = nullptr;
        m_cv.notify_all();
        m_cv.wait(g, [&] { return !m_travail; });
        if (m_erreur)
            std::rethrow_exception(m_erreur);
    }

private:
    void boucle() {
        std::unique_lock<std::mutex> g(m_verrou);
        for (;;) {
            m_cv.wait(g, [&] { return m_fin || m_travail; });
            if (m_fin)
                return;
            try {
                m_travail();
            } catch (...) {
                m_erreur = std::current_exception();
            }
            m_travail = nullptr;
            m_cv.notify_all();
        }
    }

    std::mutex m_verrou;
    std::condition_variable m_cv;
    std::function<void()> m_travail;
    std::exception_ptr m_erreur;
    bool m_fin = false;
    std::thread m_fil;
};

TEST_F(AvecBase, UnFilGardeSaConnexionEtLaFermeEnFinissant) {
    SEULEMENT_SUR_FICHIER("les connexions au fichier");
    const fs::path journal = config::DB_PATH.string() + "-wal";
    db::fermer_connexions();
    EXPECT_EQ(descripteurs_sur(journal), 0);
    // Kept from one scope to the next: one descriptor, however many scopes.
    ajouter_produit("A");
    ajouter_produit("B");
    EXPECT_EQ(produits(), 2);
    EXPECT_EQ(descripteurs_sur(journal), 1);
    {
        Fil travailleur;
        travailleur.faire([] { ajouter_produit("C"); });
        travailleur.faire([] { EXPECT_EQ(produits(), 3); });
        EXPECT_EQ(descripteurs_sur(journal), 2);
    }
    // Gone with its thread.
    EXPECT_EQ(descripteurs_sur(journal), 1);
    // And a thread that used the store only once leaves nothing open either.
    std::thread([] { ajouter_produit("D"); }).join();
    EXPECT_EQ(descripteurs_sur(journal), 1);
    EXPECT_EQ(produits(), 4);
}

// Another file put in the store's place (by hand, by another program) is the one read at
// the next scope of every thread, never the former one through a kept connection.
TEST_F(AvecBase, UnAutreFichierALaPlaceDuMagasinEstCeluiQueLOnLit) {
    SEULEMENT_SUR_FICHIER("les connexions au fichier");
    ajouter_produit("ANCIEN");
    Fil travailleur;
    travailleur.faire([] { EXPECT_EQ(produits(), 1); });
    const fs::path autre = maison.chemin() / "autre.db";
    sauvegarde::copier_base(config::DB_PATH, autre);
    {
        SQLite::Database b(autre, SQLite::OPEN_READWRITE);
        b.exec("INSERT INTO products (sku, nom) VALUES ('NOUVEAU', 'Nouveau')");
    }
    ASSERT_EQ(std::rename(autre.c_str(), config::DB_PATH.c_str()), 0);
    for (const char* compagnon : {"-wal", "-shm"})
        fs::remove(config::DB_PATH.string() + compagnon);

    EXPECT_EQ(produits(), 2);
    travailleur.faire([] { EXPECT_EQ(produits(), 2); });
    // Writes go to the new file, and the threads see each other's.
    travailleur.faire([] { ajouter_produit("DU FIL"); });
    ajouter_produit("D'ICI");
    travailleur.faire([] { EXPECT_EQ(produits(), 4); });
    db::fermer_connexions();
    SQLite::Database lue(config::DB_PATH, SQLite::OPEN_READONLY);
    EXPECT_EQ(lue.execAndGet("SELECT COUNT(*) FROM products").getInt(), 4);
}

// A sale another thread recorded lives in the store's write-ahead journal until a
// checkpoint: a restore whose new store fails to open puts the former file back with it.
TEST_F(AvecBase, UneRestaurationGardeCeQuEcriventLesAutresFils) {
    SEULEMENT_SUR_FICHIER("les connexions au fichier");
    const fs::path copie = maison.chemin() / "copie.db";
    test::construire_base_ancienne(copie, 9);
    Fil caisse;
    caisse.faire([] { ajouter_produit("VENDU PENDANT LA JOURNEE"); });
    ASSERT_GT(fs::file_size(config::DB_PATH.string() + "-wal"), 0u);

    sauvegarde::detail::ouverture = [] { throw std::runtime_error("ouverture impossible"); };
    EXPECT_THROW(sauvegarde::restaurer_base(copie), sauvegarde::CopieRefusee);
    sauvegarde::detail::ouverture = [] { db::init_db(); };
    caisse.faire([] { EXPECT_EQ(produits(), 1); });
    EXPECT_EQ(produits(), 1);

    // Restored for good: every thread reads the copy from its next scope on.
    sauvegarde::restaurer_base(copie);
    caisse.faire([] { EXPECT_EQ(produits(), 3); });
    EXPECT_EQ(produits(), 3);
    caisse.faire([] { ajouter_produit("APRES"); });
    EXPECT_EQ(produits(), 4);
}

// The journal's mode a file's header records: 1 for the rollback journal, 2 for the
// write-ahead one.
int mode_journal(const fs::path& fichier) {
    std::ifstream in(fichier, std::ios::binary);
    char entete[20] = {};
    in.read(entete, sizeof entete);
    EXPECT_EQ(entete[18], entete[19]) << fichier;
    return entete[18];
}

// Every copy the user may take away is one file standing alone; the store works in the
// write-ahead journal's mode after each of them.
TEST_F(AvecMaison, LesCopiesSontDesFichiersSeulsEtLeMagasinEnJournalWal) {
    SEULEMENT_SUR_FICHIER("les fichiers du magasin");
    horloge::fixer("2026-06-02T18:30:00");
    test::construire_base_ancienne(config::DB_PATH, 6);
    ASSERT_EQ(mode_journal(config::DB_PATH), 1);
    auto seuls_en_mode_1 = [&](const fs::path& dossier) {
        for (const std::string& nom : fichiers(dossier)) {
            EXPECT_TRUE(nom.ends_with(".db")) << nom;  // no journal, no temporary file
            EXPECT_EQ(mode_journal(dossier / nom), 1) << nom;
        }
    };

    // A migration: its backup, then the store.
    db::init_db();
    EXPECT_EQ(mode_journal(config::DB_PATH), 2);
    ASSERT_EQ(fichiers(sauvegarde::dossier_sauvegardes()).size(), 1u);
    seuls_en_mode_1(sauvegarde::dossier_sauvegardes());
    ajouter_produit("APRES MIGRATION");

    // A backup of the store in that mode, its last change still in the journal.
    const fs::path copies = maison.chemin() / "copies";
    fs::create_directories(copies);
    sauvegarde::copier_base(config::DB_PATH, copies / "copie.db");
    seuls_en_mode_1(copies);
    SQLite::Database(copies / "copie.db", SQLite::OPEN_READONLY);  // opens alone

    // A restore: the former store's copy stands alone, the store is back in its mode.
    horloge::avancer(std::chrono::seconds(1));
    ASSERT_TRUE(sauvegarde::restaurer_base(copies / "copie.db"));
    EXPECT_EQ(mode_journal(config::DB_PATH), 2);
    EXPECT_EQ(fichiers(sauvegarde::dossier_sauvegardes()).size(), 2u);
    seuls_en_mode_1(sauvegarde::dossier_sauvegardes());
    seuls_en_mode_1(copies);
    EXPECT_EQ(produits(), 4);  // the old release's three and the one added since
    // Once every connection is closed, the store is one file.
    db::fermer_connexions();
    EXPECT_EQ(fichiers(config::DATA_DIR), (std::vector<std::string>{"sauvegardes", "stock.db"}));
    SQLite::Database lue(config::DB_PATH, SQLite::OPEN_READONLY);
    EXPECT_EQ(lue.execAndGet("SELECT COUNT(*) FROM products").getInt(), 4);
}

}  // namespace
