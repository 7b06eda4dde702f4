#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/pg_connexion.h"
#include "support/serveur_pg.h"

namespace {

using db::pg::Champ;
using db::pg::Echec;
using db::pg::Lien;
using db::pg::Parametre;

TEST(Numeroter, LesPointsDInterrogationHorsTextesEtCommentairesDeviennentNumerotes) {
    struct Cas {
        const char* sql;
        const char* attendu;
        int nombre;
    };
    const std::vector<Cas> cas = {
        {"SELECT 1", "SELECT 1", 0},
        {"SELECT ?, ? FROM t WHERE x = ?", "SELECT $1, $2 FROM t WHERE x = $3", 3},
        {"WHERE nom = '?' AND x = ?", "WHERE nom = '?' AND x = $1", 1},
        {"SELECT 'l''a ?' || ?", "SELECT 'l''a ?' || $1", 1},
        {"SELECT E'\\' ?' , ?", "SELECT E'\\' ?' , $1", 1},
        {"SELECT 'a\\' , ?", "SELECT 'a\\' , $1", 1},
        {"SELECT \"col?\" FROM t WHERE \"a\"\"?\" = ?",
         "SELECT \"col?\" FROM t WHERE \"a\"\"?\" = $1", 1},
        {"SELECT ? -- et ?\n, ?", "SELECT $1 -- et ?\n, $2", 2},
        {"SELECT ? -- ? jusqu'au bout", "SELECT $1 -- ? jusqu'au bout", 1},
        {"SELECT /* ? /* ? */ ? */ ?", "SELECT /* ? /* ? */ ? */ $1", 1},
        {"SELECT $$ ? $$, $f$ ? $$ ? $f$, ?", "SELECT $$ ? $$, $f$ ? $$ ? $f$, $1", 1},
        {"SELECT prix$ht, ?", "SELECT prix$ht, $1", 1},
        {"SELECT 'non fermé ?", "SELECT 'non fermé ?", 0},
        {"SELECT 'é?', ?", "SELECT 'é?', $1", 1},
    };
    for (const Cas& c : cas) {
        int nombre = -1;
        EXPECT_EQ(db::pg::numeroter(c.sql, &nombre), c.attendu) << c.sql;
        EXPECT_EQ(nombre, c.nombre) << c.sql;
    }
}

TEST(DecrireAdresse, LaBaseEtLHoteSansJamaisLeMotDePasse) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"postgresql://caisse:secret@192.168.1.10:5433/boutique", "boutique sur 192.168.1.10"},
        {"postgresql://caisse@serveur/boutique?sslmode=require", "boutique sur serveur"},
        {"postgresql:///boutique?host=/run/postgresql", "boutique"},
        {"host=serveur dbname=boutique password=secret", "boutique sur serveur"},
        {"postgresql://serveur", "par défaut sur serveur"},
    };
    for (const auto& [adresse, attendu] : cas)
        EXPECT_EQ(db::pg::decrire_adresse(adresse), attendu) << adresse;
}

class LienServeur : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hote_serveur())
            GTEST_SKIP() << "sans serveur PostgreSQL privé (make test en démarre un)";
        m_base.emplace();
        lien.emplace(m_base->adresse());
    }
    std::optional<test::BaseServeur> m_base;
    std::optional<Lien> lien;
};

TEST_F(LienServeur, ChaqueTypeDeColonneRevientDansSonGenre) {
    auto r = lien->executer(
        "SELECT 1::int2 AS a, 2::int4 AS b, 9007199254740993::int8 AS c, 1.5::float8 AS d, "
        "0.1::float4 AS e, 12::numeric AS f, 2.5::numeric AS g, true AS h, false AS i, "
        "NULL::int AS j, 'Câble « USB-C »'::text AS k, 'x'::varchar AS l");
    ASSERT_EQ(r.lignes(), 1);
    const std::vector<Champ> attendus = {std::int64_t{1},
                                         std::int64_t{2},
                                         std::int64_t{9007199254740993},
                                         1.5,
                                         0.1,
                                         std::int64_t{12},
                                         2.5,
                                         std::int64_t{1},
                                         std::int64_t{0},
                                         std::monostate{},
                                         std::string("Câble « USB-C »"),
                                         std::string("x")};
    ASSERT_EQ(r.colonnes(), static_cast<int>(attendus.size()));
    EXPECT_EQ(r.nom_colonne(10), "k");
    for (int i = 0; i < r.colonnes(); ++i)
        EXPECT_EQ(r.champ(0, i), attendus[static_cast<std::size_t>(i)]) << r.nom_colonne(i);
}

TEST_F(LienServeur, LesParametresPassentTelsQuelsEtLaRequetePrepareeSertDeNouveau) {
    lien->executer("CREATE TABLE t (id BIGINT PRIMARY KEY, nom TEXT, prix DOUBLE PRECISION)");
    const std::string insertion = "INSERT INTO t (id, nom, prix) VALUES (?, ?, ?)";
    const std::vector<std::vector<Parametre>> lignes = {
        {"1", "l'apostrophe et \\ la barre", "2500"},
        {"2", "Écouteurs ’sans fil’ -- ? /*", "0.1"},
        {"3", std::nullopt, std::nullopt},
        {"4", "", "-3.5e-3"},
    };
    for (const auto& l : lignes)
        EXPECT_EQ(lien->executer(insertion, l).lignes_changees(), 1);

    for (const auto& l : lignes) {
        auto r = lien->executer("SELECT nom, prix FROM t WHERE id = ?", {l[0]});
        ASSERT_EQ(r.lignes(), 1);
        EXPECT_EQ(r.champ(0, 0), l[1] ? Champ(*l[1]) : Champ()) << *l[0];
        EXPECT_EQ(r.champ(0, 1), l[2] ? Champ(std::stod(*l[2])) : Champ()) << *l[0];
    }
    EXPECT_EQ(
        lien->executer("UPDATE t SET prix = prix + ? WHERE id >= ?", {"1", "2"}).lignes_changees(),
        3);
    // A sum of integers is an integer, as on the file store.
    EXPECT_EQ(lien->executer("SELECT COALESCE(SUM(id), 0) FROM t WHERE id > ?", {"1"}).champ(0, 0),
              Champ(std::int64_t{9}));
}

TEST_F(LienServeur, ChaqueRefusPorteLeCodeDuServeur) {
    lien->executer(
        "CREATE TABLE p (id BIGINT PRIMARY KEY, sku TEXT NOT NULL UNIQUE, "
        "quantite BIGINT NOT NULL CHECK (quantite >= 0));"
        "CREATE TABLE l (p BIGINT REFERENCES p(id));"
        "INSERT INTO p VALUES (1, 'ACC-0001', 3)");
    struct Cas {
        std::string sql;
        std::vector<Parametre> valeurs;
        const char* code;
    };
    const std::vector<Cas> cas = {
        {"INSERT INTO p VALUES (?, ?, 1)", {"2", "ACC-0001"}, "23505"},
        {"UPDATE p SET quantite = quantite - ? WHERE id = ?", {"4", "1"}, "23514"},
        {"INSERT INTO p VALUES (?, ?, 1)", {"3", std::nullopt}, "23502"},
        {"INSERT INTO l VALUES (?)", {"9"}, "23503"},
        {"SELECT FROM WHERE ?", {"1"}, "42601"},
        {"SELECT * FROM absente WHERE id = ?", {"1"}, "42P01"},
        {"SELECT ? || 'x'", {std::string("a\0b", 3)}, "22021"},
        {"SELECT id FROM p WHERE id = ?", {"1", "2"}, "07001"},
        {"SELECT id FROM p WHERE id = ?", {"un"}, "22P02"},
    };
    for (const Cas& c : cas) {
        try {
            lien->executer(c.sql, c.valeurs);
            ADD_FAILURE() << c.sql << " accepted";
        } catch (const Echec& e) {
            EXPECT_EQ(e.sqlstate(), c.code) << c.sql << ": " << e.what();
            EXPECT_FALSE(e.lien_rompu());
        }
    }
    // Nothing refused was written, and the link still serves.
    EXPECT_EQ(lien->executer("SELECT quantite FROM p WHERE sku = ?", {"ACC-0001"}).champ(0, 0),
              Champ(std::int64_t{3}));
}

TEST_F(LienServeur, UnLienCoupeSeDitRompuEtSeRetablit) {
    const auto pid = std::get<std::int64_t>(lien->executer("SELECT pg_backend_pid()").champ(0, 0));
    lien->executer("SELECT id FROM (SELECT ?::int AS id) s", {"1"});
    Lien autre(m_base->adresse());
    autre.executer("SELECT pg_terminate_backend(?)", {std::to_string(pid)});
    try {
        lien->executer("SELECT id FROM (SELECT ?::int AS id) s", {"1"});
        ADD_FAILURE() << "a cut link answered";
    } catch (const Echec& e) {
        EXPECT_TRUE(e.lien_rompu()) << e.sqlstate() << " " << e.what();
    }
    EXPECT_FALSE(lien->actif());
    lien->reconnecter();
    EXPECT_TRUE(lien->actif());
    EXPECT_EQ(lien->executer("SELECT id FROM (SELECT ?::int AS id) s", {"7"}).champ(0, 0),
              Champ(std::int64_t{7}));
}

TEST_F(LienServeur, UnServeurAbsentOuUneBaseInconnueSontRefusesALaConnexion) {
    for (const std::string& adresse :
         {std::string("postgresql:///vimarda?host=/nulle/part&connect_timeout=2"),
          test::adresse_serveur("base_qui_n_existe_pas")}) {
        try {
            Lien l(adresse);
            ADD_FAILURE() << adresse << " connected";
        } catch (const Echec& e) {
            EXPECT_TRUE(e.lien_rompu()) << adresse << ": " << e.sqlstate();
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
}

}  // namespace
