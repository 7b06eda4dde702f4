// Moving a shop's SQLite store to the server: every table copied with its ids and read
// back equal, the file untouched, a database that is not empty refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/horloge.h"
#include "core/auth.h"
#include "core/demo.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/moteur_postgresql.h"
#include "database/transfert.h"
#include "support/base_ancienne.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;

using Lignes = std::vector<std::vector<db::Valeur>>;

// The transfer starts from a file: it runs in the suite's SQLite run, against the
// private server.
class Transfert : public test::AvecMaison {
protected:
    // SetUp skips the test when the suite runs on the server, because the source must be a SQLite
    // file, and when no private PostgreSQL host is known. Otherwise it builds the target database
    // `cible`, whose address every test then passes to the transfer and to the checks.
    void SetUp() override {
        if (test::sur_serveur())
            GTEST_SKIP() << "le transfert part d'un fichier SQLite : essayé dans le passage SQLite";
        if (!test::hote_serveur())
            GTEST_SKIP() << "sans serveur PostgreSQL privé (make test en démarre un)";
        cible.emplace();
    }

    // Every table of the server's database, its rows in id order, read with the same
    // column list from the file `fichier` and from the server.
    void relire_egal(const fs::path& fichier) {
        auto pg = db::ouvrir_postgresql(cible->adresse());
        auto lite = db::ouvrir_sqlite(fichier.string());
        // Both reads run inside transactions that are rolled back at the end with annuler, so the
        // comparison leaves the server and the file unchanged.
        pg->commencer(false);
        lite->commencer(false);
        db::Curseur cp(*pg), cl(*lite);
        std::vector<std::string> tables;
        // Table names come only from the server's side, so a table present in the file alone is
        // not compared. The floor of 15 tables catches a transfer that copied almost nothing.
        for (auto q = cp.requete(cp.dialecte().tables()); q.suivante();)
            tables.push_back(q.texte(0));
        EXPECT_GE(tables.size(), 15u);
        for (const std::string& t : tables) {
            std::string colonnes;
            // The column list is read from the server and quoted, then the same SELECT runs on
            // both sides. A different column order between the two schemas therefore cannot break
            // the comparison. ORDER BY 1 sorts on the first listed column, so the rows line up
            // pair by pair.
            for (auto q = cp.requete(cp.dialecte().colonnes_de_table(), t); q.suivante();)
                colonnes += (colonnes.empty() ? "\"" : ", \"") + q.texte(0) + "\"";
            const std::string sql = "SELECT " + colonnes + " FROM \"" + t + "\" ORDER BY 1";
            EXPECT_EQ(lignes(cp, sql), lignes(cl, sql)) << t;
        }
        pg->annuler();
        lite->annuler();
    }

    // Collects every row of `sql` as one vector of db::Valeur per row, one value per column, in
    // the order the query returns them.
    static Lignes lignes(db::Curseur& cur, const std::string& sql) {
        Lignes sortie;
        for (auto q = cur.requete(sql); q.suivante();) {
            sortie.emplace_back();
            for (int i = 0; i < q.nb_colonnes(); ++i)
                sortie.back().push_back(q.valeur(i));
        }
        return sortie;
    }

    // Runs one statement on the server in a committed transaction and returns the first value, or
    // -1 when scalaire gives none. The commit matters because it also serves INSERT ... RETURNING
    // id.
    std::int64_t sur_le_serveur(const std::string& sql) {
        auto pg = db::ouvrir_postgresql(cible->adresse());
        pg->commencer(true);
        db::Curseur cur(*pg);
        const auto v = cur.scalaire<std::int64_t>(sql).value_or(-1);
        pg->valider();
        return v;
    }

    // It is kept optional so SetUp can skip before any server database exists, and so a test can
    // replace it with a new target.
    std::optional<test::BaseServeur> cible;
};

TEST_F(Transfert, LeMagasinDeDemonstrationSeRelitALIdentiqueSurLeServeur) {
    horloge::fixer("2026-03-18T16:00:00");
    db::init_db();
    auth::assurer_utilisateurs_defaut();
    demo::remplir();
    horloge::liberer();
    // Snapshot of the file's bytes, taken so the test can check afterwards that the transfer left
    // the file unchanged.
    const std::string avant = test::lire_fichier(config::DB_PATH);

    const transfert::Bilan bilan = transfert::transferer_vers(config::DB_PATH, cible->adresse());

    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
    std::int64_t ventes = 0;
    // The Bilan is walked as pairs of table and row count. The sales count must exceed 100, which
    // shows that the demo data really went across.
    for (const auto& [table, n] : bilan)
        if (table == "sales")
            ventes = n;
    EXPECT_GT(ventes, 100);
    relire_egal(config::DB_PATH);
    // New rows take the ids after the copied ones.
    const std::int64_t plus_haut = sur_le_serveur("SELECT MAX(id) FROM categories");
    EXPECT_EQ(sur_le_serveur("INSERT INTO categories (nom) VALUES ('Nouvelle') RETURNING id"),
              plus_haut + 1);
}

TEST_F(Transfert, UnMagasinDUneAncienneVersionArriveALaVersionDuProgramme) {
    // The first round uses the target SetUp made. Later rounds make a new one, because the
    // previous round filled it and a target that is not empty is refused.
    for (int version : {0, 5, 9}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const fs::path fichier = maison.chemin() / ("ancien-" + std::to_string(version) + ".db");
        test::construire_base_ancienne(fichier, version);
        // A category made then deleted: its id is never given again.
        {
            auto lite = db::ouvrir_sqlite(fichier.string());
            // The next id on the server must follow the file's own counter rather than the highest
            // surviving id. This is why the final INSERT expects 4.
            lite->script(
                "INSERT INTO categories (nom) VALUES ('Éphémère');"
                "DELETE FROM categories WHERE nom = 'Éphémère'");
        }
        const std::string avant = test::lire_fichier(fichier);
        if (version > 0)
            cible.emplace();

        transfert::transferer_vers(fichier, cible->adresse());

        EXPECT_EQ(test::lire_fichier(fichier), avant);
        // Read back against the file brought to the same version.
        const fs::path migre = maison.chemin() / "migre.db";
        // The copy_file below overwrites the previous round's migre.db, so kept connections are
        // closed first.
        db::fermer_connexions();  // the previous round's store, copied over by hand
        fs::copy_file(fichier, migre, fs::copy_options::overwrite_existing);
        // DB_PATH is pointed at the copy and init_db brings it to the program's version. The
        // server is then compared with a store at the same schema version, while `fichier` stays
        // old.
        config::DB_PATH = migre;
        db::init_db();
        relire_egal(migre);
        // schema_version on the server must hold exactly one row for VERSION_CIBLE.
        EXPECT_EQ(sur_le_serveur("SELECT COUNT(*) FROM schema_version WHERE version = " +
                                 std::to_string(migrations::VERSION_CIBLE)),
                  1);
        EXPECT_EQ(sur_le_serveur("INSERT INTO categories (nom) VALUES ('Suivante') RETURNING id"),
                  4);
    }
}

TEST_F(Transfert, UneBaseQuiNEstPasVideOuUnMagasinIntrouvableSontRefuses) {
    db::init_db();
    {
        db::pg::Lien l(cible->adresse());
        // One user table is created on the target. The transfer must refuse it, and the refusal
        // message gives the count "1 table".
        l.executer("CREATE TABLE notes (texte TEXT); INSERT INTO notes VALUES ('à garder')");
    }
    const std::string avant = test::lire_fichier(config::DB_PATH);
    try {
        transfert::transferer_vers(config::DB_PATH, cible->adresse());
        ADD_FAILURE() << "a database holding a table was written";
    } catch (const transfert::TransfertRefuse& e) {
        EXPECT_NE(std::string(e.what()).find("contient déjà 1 table"), std::string::npos)
            << e.what();
    }
    // Exactly one table remains afterwards, so the refused transfer created nothing in the current
    // schema.
    EXPECT_EQ(sur_le_serveur("SELECT COUNT(*) FROM information_schema.tables WHERE "
                             "table_schema = current_schema()"),
              1);
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);

    // A source file that does not exist is refused with the same exception type as a target that
    // is not empty.
    EXPECT_THROW(transfert::transferer_vers(maison.chemin() / "absent.db", cible->adresse()),
                 transfert::TransfertRefuse);
    try {
        // A socket directory that does not exist makes the failure an ErreurBase of kind
        // connexion_perdue. Its message names « boutique » from the address.
        transfert::transferer_vers(config::DB_PATH, "postgresql:///boutique?host=/nulle/part");
        ADD_FAILURE() << "an unreachable server accepted";
    } catch (const db::ErreurBase& e) {
        EXPECT_EQ(e.genre(), db::ErreurBase::Genre::connexion_perdue);
        EXPECT_NE(std::string(e.what()).find("« boutique »"), std::string::npos) << e.what();
    }
}

}  // namespace
