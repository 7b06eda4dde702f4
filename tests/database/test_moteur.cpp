#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "database/db.h"
#include "database/moteur_sqlite.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

using G = db::ErreurBase::Genre;
using test::AvecBase;

TEST(ErreurBase, LesCodesDeSQLiteDonnentLeurGenre) {
    struct Cas {
        int code, etendu;
        G genre;
        bool passagere;
    };
    const std::vector<Cas> cas = {
        {SQLITE_BUSY, SQLITE_BUSY_SNAPSHOT, G::occupee, true},
        {SQLITE_LOCKED, -1, G::occupee, true},
        {SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_UNIQUE, G::contrainte, false},
        {SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_CHECK, G::contrainte, false},
        {SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_FOREIGNKEY, G::contrainte, false},
        {SQLITE_CANTOPEN, -1, G::introuvable, false},
        {SQLITE_FULL, -1, G::disque_plein, false},
        {SQLITE_CORRUPT, -1, G::endommagee, false},
        {SQLITE_NOTADB, -1, G::endommagee, false},
        {SQLITE_READONLY, SQLITE_READONLY_DBMOVED, G::lecture_seule, false},
        {SQLITE_IOERR, SQLITE_IOERR_WRITE, G::entree_sortie, false},
        {SQLITE_ERROR, -1, G::requete, false},
        {SQLITE_MISMATCH, -1, G::requete, false},
    };
    for (const Cas& c : cas) {
        const db::ErreurBase e = db::erreur_sqlite(c.code, c.etendu, "texte anglais");
        EXPECT_EQ(e.genre(), c.genre) << c.code;
        EXPECT_EQ(e.passagere(), c.passagere) << c.code;
        EXPECT_EQ(e.detail(), "texte anglais") << c.code;
        // The user reads French, never the engine's own text.
        EXPECT_THAT(e.what(),
                    testing::StartsWith(c.genre == G::requete ? "La base de données a " : "L"))
            << c.code;
    }
}

TEST(ErreurBase, ChaqueGenreASaPhraseNommantLaBase) {
    const std::vector<std::pair<G, const char*>> cas = {
        {G::occupee, "est occupée"},
        {G::serialisation, "au même moment"},
        {G::contrainte, "a refusé la modification"},
        {G::introuvable, "est introuvable"},
        {G::disque_plein, "est plein"},
        {G::endommagee, "est endommagée (illisible)"},
        {G::connexion_perdue, "vérifiez le réseau"},
        {G::lecture_seule, "lecture seule"},
        {G::entree_sortie, "a échoué"},
        {G::requete, "a refusé une opération (illisible)"},
    };
    for (const auto& [genre, morceau] : cas) {
        const std::string phrase = db::phrase_erreur(genre, "« boutique »", "illisible");
        EXPECT_THAT(phrase, testing::HasSubstr(morceau)) << phrase;
        const bool nomme =
            genre != G::serialisation && genre != G::contrainte && genre != G::requete;
        EXPECT_EQ(phrase.find("« boutique »") != std::string::npos, nomme) << phrase;
    }
}

std::int64_t compter_categories() {
    return db::db_lecture([](db::Curseur& cur) {
        return *cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM categories");
    });
}

TEST_F(AvecBase, UneRegleRefuseeEstUneContrainteEtRienNEstEcrit) {
    const std::int64_t avant = compter_categories();
    try {
        db::db_cursor([](db::Curseur& cur) {
            cur.executer("INSERT INTO categories (nom) VALUES ('Nouvelle')");
            cur.executer("INSERT INTO categories (nom) VALUES ('Coques')");
        });
        ADD_FAILURE() << "un nom en double a été accepté";
    } catch (const db::ErreurBase& e) {
        EXPECT_EQ(e.genre(), G::contrainte);
        EXPECT_THAT(e.what(), testing::HasSubstr("Rien n'a été enregistré"));
    }
    EXPECT_EQ(compter_categories(), avant);
}

// A statement run again within one scope (the engine may keep it prepared) starts afresh:
// no value of its former run, none of a run that failed, and the same text twice at once
// gives two independent statements.
TEST_F(AvecBase, UneInstructionRelanceeRepartDeRien) {
    const char* const SOMME = "SELECT COALESCE(?, 0) + COALESCE(?, 100)";
    const char* const AJOUT = "INSERT INTO categories (nom) VALUES (?)";
    const char* const NOMS = "SELECT nom FROM categories WHERE nom >= ? ORDER BY nom";
    const std::int64_t avant = compter_categories();
    db::db_cursor([&](db::Curseur& cur) {
        EXPECT_EQ(cur.scalaire<std::int64_t>(SOMME, 1, 2), 3);
        EXPECT_EQ(cur.scalaire<std::int64_t>(SOMME, 5), 105);  // the second value unbound: NULL

        std::vector<std::string> vus;
        auto dehors = cur.requete(NOMS, "");
        while (dehors.suivante()) {
            vus.push_back(dehors.texte(0));
            // Each row finds itself first through the same text, run inside the loop.
            EXPECT_EQ(cur.scalaire<std::string>(NOMS, dehors.texte(0)), dehors.texte(0));
        }
        EXPECT_EQ(static_cast<std::int64_t>(vus.size()), avant);

        // A failed write leaves the server's transaction unusable: the file only.
        if (!test::sur_serveur()) {
            EXPECT_THROW(cur.executer(AJOUT, "Coques"), db::ErreurBase);
            EXPECT_EQ(cur.executer(AJOUT, "Après l'échec"), 1);
        }
    });
    EXPECT_EQ(compter_categories(), avant + (test::sur_serveur() ? 0 : 1));
}

// A body that the store gives up `echecs` times, writing a row each time before it fails.
struct Essais {
    int echecs;
    G genre;
    int passages = 0;
    void operator()(db::Curseur& cur) {
        static int numero = 0;
        cur.executer("INSERT INTO categories (nom) VALUES (?)",
                     "Essai " + std::to_string(++numero));
        if (passages++ < echecs)
            throw db::ErreurBase(genre, db::phrase_erreur(genre, "« essai »"));
    }
};

TEST_F(AvecBase, UnEchecPassagerEstReessayeUnNombreBorneDeFoisSansRienEcrireEnTrop) {
    struct Cas {
        int echecs;
        G genre;
        int passages;
        bool reussit;
    };
    const std::vector<Cas> cas = {
        {1, G::serialisation, 2, true},
        {2, G::occupee, 3, true},
        {3, G::serialisation, 3, false},  // the third failure is the last try
        {1, G::contrainte, 1, false},     // never retried: running again changes nothing
    };
    ASSERT_EQ(db::ESSAIS_TRANSACTION, 3);
    for (const Cas& c : cas) {
        const std::int64_t avant = compter_categories();
        Essais corps{c.echecs, c.genre};
        if (c.reussit) {
            db::db_cursor(std::ref(corps));
        } else {
            try {
                db::db_cursor(std::ref(corps));
                ADD_FAILURE() << c.echecs;
            } catch (const db::ErreurBase& e) {
                EXPECT_EQ(e.genre(), c.genre);
            }
        }
        EXPECT_EQ(corps.passages, c.passages) << c.echecs;
        // Only the run that committed left its row.
        EXPECT_EQ(compter_categories(), avant + (c.reussit ? 1 : 0)) << c.echecs;
    }
}

TEST(ChoixDuMoteur, LAdresseNommeLeMoteurOuLeFichier) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"postgresql://kim@caisse/boutique", "postgresql"},
        {"postgres://caisse", "postgres"},
        {"/home/kim/stock.db", ""},
        {"stock.db", ""},
        {"://rien", ""},
        {"c:/x://y", ""},
        {"", ""},
    };
    for (const auto& [adresse, schema] : cas)
        EXPECT_EQ(db::schema_adresse(adresse), schema) << adresse;
}

TEST(ChoixDuMoteur, UnServeurSansMoteurEstRefuseEnFrancaisEtUnMoteurEnregistreEstPris) {
    test::MaisonTemp maison;
    config::BASE = "inconnu://kim@caisse/boutique";
    try {
        db::db_cursor([](db::Curseur&) {});
        ADD_FAILURE() << "un serveur sans moteur a été ouvert";
    } catch (const db::ErreurBase& e) {
        EXPECT_EQ(e.genre(), G::connexion_perdue);
        EXPECT_THAT(e.what(), testing::HasSubstr("« inconnu://kim@caisse/boutique »"));
        EXPECT_THAT(e.what(), testing::HasSubstr("réglage « base »"));
    }
    // A registered engine receives the address and serves every scope.
    std::string recue;
    db::enregistrer_moteur("inconnu", [&](const std::string& adresse) {
        recue = adresse;
        return db::ouvrir_sqlite((maison.chemin() / "par_le_moteur.db").string());
    });
    db::db_cursor([](db::Curseur& cur) { cur.script("CREATE TABLE t (x INTEGER)"); });
    config::BASE.clear();
    EXPECT_EQ(recue, "inconnu://kim@caisse/boutique");
    EXPECT_TRUE(std::filesystem::exists(maison.chemin() / "par_le_moteur.db"));
    EXPECT_FALSE(std::filesystem::exists(config::DB_PATH));
}

}  // namespace

namespace {

TEST(ChoixDuMoteur, UnServeurInjoignableAuDemarrageEstNommeAvecSonReglage) {
    test::MaisonTemp maison;
    config::BASE = "nulle-part://kim@caisse/boutique";
    config::BASE_ORIGINE = "la variable VIMARDA_BASE";
    try {
        db::init_db();
        ADD_FAILURE() << "la base injoignable a été ouverte";
    } catch (const db::ErreurBase& e) {
        EXPECT_THAT(e.what(), testing::StartsWith("La base de données « nulle-part://kim@caisse/"
                                                  "boutique » ne peut pas être utilisée (choisie "
                                                  "par la variable VIMARDA_BASE) : "));
    }
    // A password written in the address is never shown.
    config::BASE = "nulle-part://kim:secret@caisse:5432/boutique?password=secret&sslmode=require";
    try {
        db::init_db();
        ADD_FAILURE() << "la base injoignable a été ouverte";
    } catch (const db::ErreurBase& e) {
        EXPECT_THAT(e.what(), testing::StartsWith("La base de données « nulle-part://kim@caisse:"
                                                  "5432/boutique?sslmode=require » ne peut pas"));
        EXPECT_THAT(e.what(), testing::Not(testing::HasSubstr("secret")));
    }
    config::BASE.clear();
    EXPECT_FALSE(std::filesystem::exists(config::DB_PATH));
}

}  // namespace
