// The server engine under the store's interface: kept connections, the way back after a
// lost one, its failures as the store's kinds, transactions given up then run again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/horloge.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/moteur_postgresql.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

using G = db::ErreurBase::Genre;

// These run in the suite's run on the server.
class MoteurServeur : public test::AvecBase {
protected:
    void SetUp() override {
        if (!test::sur_serveur())
            GTEST_SKIP() << "le moteur du serveur s'essaie dans le passage sur PostgreSQL";
        db::db_cursor([](db::Curseur& cur) {
            cur.script(
                "CREATE TABLE essai (id BIGINT PRIMARY KEY, n BIGINT NOT NULL CHECK (n >= 0))");
            cur.executer("INSERT INTO essai (id, n) VALUES (1, 10), (2, 20)");
        });
    }
    void TearDown() override { db::ESSAIS_TRANSACTION = 3; }

    static std::int64_t processus_serveur() {
        return db::db_lecture([](db::Curseur& cur) {
            return *cur.scalaire<std::int64_t>("SELECT pg_backend_pid()");
        });
    }
};

TEST_F(MoteurServeur, LaConnexionResteAuFilEtSeRefaitQuandLeServeurLaCoupe) {
    const std::int64_t premier = processus_serveur();
    EXPECT_EQ(processus_serveur(), premier);

    // Another thread has its own.
    std::int64_t autre = 0;
    std::thread([&] { autre = processus_serveur(); }).join();
    EXPECT_NE(autre, premier);

    // The server drops it between two scopes: the next one connects again.
    {
        db::pg::Lien admin(config::BASE);
        admin.executer("SELECT pg_terminate_backend(?)", {std::to_string(premier)});
    }
    const std::int64_t apres = processus_serveur();
    EXPECT_NE(apres, premier);
    EXPECT_EQ(db::db_lecture([](db::Curseur& cur) {
                  return *cur.scalaire<std::int64_t>("SELECT n FROM essai WHERE id = ?", 2);
              }),
              20);
}

TEST_F(MoteurServeur, ChaqueRefusDuServeurEstUnGenreDeLaBaseAvecSaPhrase) {
    struct Cas {
        const char* sql;
        G genre;
    };
    const std::vector<Cas> cas = {
        {"INSERT INTO essai (id, n) VALUES (1, 5)", G::contrainte},
        {"UPDATE essai SET n = n - 11 WHERE id = 1", G::contrainte},
        {"INSERT INTO essai (id, n) VALUES (3, NULL)", G::contrainte},
        {"SELECT absente FROM essai", G::requete},
        {"SELEC 1", G::requete},
    };
    for (const Cas& c : cas) {
        try {
            db::db_cursor([&](db::Curseur& cur) { cur.executer(c.sql); });
            ADD_FAILURE() << c.sql << " accepted";
        } catch (const db::ErreurBase& e) {
            EXPECT_EQ(e.genre(), c.genre) << c.sql << ": " << e.detail();
            EXPECT_NE(std::string(e.what()).find("été enregistré"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(db::db_lecture([](db::Curseur& cur) {
                  return *cur.scalaire<std::int64_t>("SELECT SUM(n) FROM essai");
              }),
              30);
}

TEST_F(MoteurServeur, UneLigneTenueAilleursFaitAttendrePuisDitLaBaseOccupee) {
    db::BUSY_TIMEOUT_MS = 200;
    db::ESSAIS_TRANSACTION = 1;
    db::pg::Lien autre(config::BASE);
    autre.executer("BEGIN; SELECT n FROM essai WHERE id = 1 FOR UPDATE");
    try {
        db::db_cursor([](db::Curseur& cur) {
            cur.un("SELECT n FROM essai WHERE id = ?" + cur.dialecte().pour_modifier(), 1);
        });
        ADD_FAILURE() << "a held row was locked again";
    } catch (const db::ErreurBase& e) {
        EXPECT_EQ(e.genre(), G::occupee) << e.detail();
        EXPECT_TRUE(e.passagere());
    }
    autre.executer("ROLLBACK");
}

TEST_F(MoteurServeur, DeuxPorteesQuiSeBloquentEnCroixSontRejoueesOuRefuseesSansRienEcrire) {
    // Two scopes lock the two rows in opposite orders: the server gives one up as a
    // deadlock. With a second try both end; with one try the loser writes nothing.
    struct Cas {
        int essais;
        int reussies;
    };
    for (const Cas c : {Cas{3, 2}, Cas{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.essais) + " essai(s)");
        db::ESSAIS_TRANSACTION = c.essais;
        db::db_cursor([](db::Curseur& cur) { cur.executer("UPDATE essai SET n = 0"); });
        std::latch verrous_pris(2);
        std::atomic<int> reussies{0}, serialisation{0}, tours{0};
        auto croiser = [&](std::int64_t premier, std::int64_t second) {
            try {
                db::db_cursor([&](db::Curseur& cur) {
                    cur.executer("UPDATE essai SET n = n + 1 WHERE id = ?", premier);
                    if (tours++ < 2)
                        verrous_pris.arrive_and_wait();
                    cur.executer("UPDATE essai SET n = n + 1 WHERE id = ?", second);
                });
                ++reussies;
            } catch (const db::ErreurBase& e) {
                if (e.genre() == G::serialisation)
                    ++serialisation;
            }
        };
        std::thread a(croiser, 1, 2), b(croiser, 2, 1);
        a.join();
        b.join();
        EXPECT_EQ(reussies, c.reussies);
        EXPECT_EQ(serialisation, 2 - c.reussies);
        EXPECT_EQ(db::db_lecture([](db::Curseur& cur) {
                      return *cur.scalaire<std::int64_t>("SELECT SUM(n) FROM essai");
                  }),
                  2 * c.reussies);
    }
}

TEST_F(MoteurServeur, UnePorteeDontLaTransactionAEchoueNeSeDitPasValidee) {
    // The body swallows a failed statement and goes on: the server has ended the
    // transaction, and its commit must not pass for one.
    EXPECT_THROW(db::db_cursor([](db::Curseur& cur) {
                     cur.executer("UPDATE essai SET n = 99 WHERE id = 2");
                     try {
                         cur.executer("INSERT INTO essai (id, n) VALUES (1, 1)");
                     } catch (const db::ErreurBase&) {
                     }
                 }),
                 db::ErreurBase);
    EXPECT_EQ(db::db_lecture([](db::Curseur& cur) {
                  return *cur.scalaire<std::int64_t>("SELECT n FROM essai WHERE id = 2");
              }),
              20);
}

TEST_F(MoteurServeur, LaBaseNeuveEstALaDerniereVersionEtLeDemarrageSeRefait) {
    db::init_db();
    db::db_lecture([](db::Curseur& cur) {
        EXPECT_EQ(migrations::version_actuelle(cur), migrations::VERSION_CIBLE);
        EXPECT_EQ(*cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM payment_modes"), 6);
    });
}

TEST_F(MoteurServeur, LHorlogeSeCaleSurCelleDuServeurALaConnexion) {
    horloge::caler(std::chrono::hours(3));
    db::fermer_connexions_postgresql();
    processus_serveur();
    // Server and tests share this machine's clock.
    EXPECT_LT(std::chrono::abs(horloge::decalage()), std::chrono::seconds(2));
}

}  // namespace
