/*
 * Drives the program's login loop end to end with a scripted user. A Scenario holds a queue of
 * steps, each waiting for one kind of window. It is started on a 2 ms timer before app::demarrer
 * or app::boucle_connexion runs the real event loop, and each tick acts on whichever login or main
 * window is showing. Tests seed the fixture's home with accounts, settings, a failed-backup key or
 * products. They then check the windows seen, the boxes read back from the Automate, files on disk
 * and rows in the store.
 */
#include <gmock/gmock.h>

#include <SQLiteCpp/Database.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <deque>

#include "app/demarrage.h"
#include "base/config.h"
#include "core/auth.h"
#include "core/sauvegardes_auto.h"
#include "core/settings.h"
#include "database/db.h"
#include "database/migrations.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/login_view.h"
#include "ui/main_window.h"

using ui::LoginWindow;
using ui::MainWindow;

namespace {

// Plays the user's part against the windows the program opens: each step waits for a
// visible window of its kind, then acts on it. A window that nobody expects, or a step
// whose window never comes, fails the test and closes everything so that the program
// under test returns.
class Scenario {
public:
    // Queues a step as a predicate that runs agir and returns true only when the shown window is a
    // T. A step waiting for a MainWindow therefore leaves a still-visible LoginWindow alone and is
    // retried on the next tick. Returns *this so steps chain.
    template <class T>
    Scenario& puis(std::function<void(T&)> agir) {
        m_etapes.push_back([agir](QWidget* w) {
            if (auto* t = dynamic_cast<T*>(w)) {
                agir(*t);
                return true;
            }
            return false;
        });
        return *this;
    }

    // Must be called before the event loop starts, because the timer only fires inside that loop.
    // m_depuis starts here, so the first step's allowance counts from launch.
    void lancer() {
        m_depuis.start();
        m_minuterie.setInterval(2);
        // The lambda captures this, so the Scenario must outlive the loop; as a fixture member it
        // does.
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] { tour(); });
        m_minuterie.start();
    }

    std::vector<std::string> fenetres_vues;

private:
    // If several matching windows are visible, the last one in Qt's list wins. A tick with none
    // visible returns early and leaves the clock running.
    void tour() {
        QWidget* visible = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if ((dynamic_cast<LoginWindow*>(w) || dynamic_cast<MainWindow*>(w)) && w->isVisible()) {
                visible = w;
            }
        }
        if (!visible)
            return;
        // Patience counted in time, not in turns: a step may wait on work of another thread
        // (a restore) while the previous window stays shown.
        if (m_etapes.empty() || m_depuis.elapsed() > 20000) {
            // ADD_FAILURE records the failure without aborting. Clearing the steps means every
            // later window is closed on its tick too, so the program's loop can end.
            ADD_FAILURE() << "fenêtre inattendue ou étape jamais atteinte";
            m_etapes.clear();
            visible->close();
            return;
        }
        // A non-matching step leaves the queue as it is. Only a match records the window kind and
        // restarts the clock, so the 20 s limit applies to each step separately.
        if (m_etapes.front()(visible)) {
            fenetres_vues.push_back(dynamic_cast<LoginWindow*>(visible) ? "login" : "principale");
            m_etapes.pop_front();
            m_depuis.restart();
        }
    }

    // Steps in the order the windows must appear; front() is the one awaited.
    std::deque<std::function<bool(QWidget*)>> m_etapes;
    QTimer m_minuterie;
    // Time since launch or since the last step matched.
    QElapsedTimer m_depuis;
};

// Pressing Return in the password field submits the form. The outcome shows up as the next window
// the scenario sees.
void se_connecter(LoginWindow& w, const QString& nom, const QString& mdp) {
    test::taper(test::enfant<QLineEdit>(&w, "entree_nom"), nom);
    auto* m = test::enfant<QLineEdit>(&w, "entree_mdp");
    test::taper(m, mdp);
    QTest::keyClick(m, Qt::Key_Return);
}

QString texte(QWidget* w, const char* nom) {
    return test::enfant<QLabel>(w, nom)->text();
}

// Adds the box automaton, whose boxes the tests read back with relever, and the scenario.
class Boucle : public test::AvecMaison {
protected:
    ui::toolkit::boites::Automate boites;
    Scenario scenario;
};

}  // namespace

// On an empty home, the login shows the default shop name, the two default accounts and no
// settings. Closing it makes demarrer return 0, and stock.db has been created.
TEST_F(Boucle, PremierDemarragePuisFermetureDeLaConnexion) {
    scenario
        .puis<LoginWindow>([](LoginWindow& w) {
            EXPECT_EQ(texte(&w, "label_boutique"), "Ma Boutique");
            std::vector<std::string> noms;
            for (const auth::Compte& c : auth::lister_utilisateurs()) {
                noms.push_back(c.nom_utilisateur + "/" + c.role);
            }
            EXPECT_THAT(noms, ::testing::ElementsAre("admin/admin", "vendeur/vendeur"));
            EXPECT_TRUE(settings::get_all().empty());
            w.close();
        })
        .lancer();
    // Returns only after the scenario's last step closes the login window.
    EXPECT_EQ(app::demarrer(maison.chemin()), 0);
    EXPECT_THAT(scenario.fenetres_vues, ::testing::ElementsAre("login"));
    EXPECT_TRUE(std::filesystem::exists(maison.chemin() / "data" / "stock.db"));
}

TEST_F(Boucle, DeconnexionNouvelleConnexionNouveauNom) {
    db::init_db();
    test::compte("patron", "admin");
    test::compte("awa", "vendeur");
    settings::set_many({{"nom_boutique", "Chez Awa"}});

    scenario.puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "patron", "secret"); })
        .puis<MainWindow>([](MainWindow& w) {
            EXPECT_EQ(w.current_user().nom_utilisateur, "patron");
            EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Chez Awa");
            // Opened at its designed size cut to the screen (1024 × 640 here), never larger.
            const QSize ecran = w.screen()->availableGeometry().size();
            // The screen size is asserted first so that the window's size check below means "cut
            // to the screen".
            EXPECT_EQ(ecran, QSize(1024, 640));
            EXPECT_EQ(w.size(), QSize(1024, 640));
            EXPECT_EQ(w.minimumSize(), QSize(960, 600));
            // The settings screen saves a new name meanwhile.
            settings::set_many({{"nom_boutique", "Awa Mobile"}});
            settings::charger_dans_config();
            EXPECT_EQ(texte(&w, "label_boutique"), "Chez Awa");  // built before
            // The shop name loaded into config above must reach the next LoginWindow, which is
            // built fresh after logout.
            test::enfant<QPushButton>(&w, "bouton_deconnexion")->click();
        })
        .puis<LoginWindow>([](LoginWindow& w) {
            // a new, empty window
            EXPECT_TRUE(test::enfant<QLineEdit>(&w, "entree_nom")->text().isEmpty());
            EXPECT_TRUE(texte(&w, "label_erreur").isEmpty());
            EXPECT_EQ(texte(&w, "label_boutique"), "Awa Mobile");
            se_connecter(w, "awa", "secret");
        })
        .puis<MainWindow>([](MainWindow& w) {
            EXPECT_EQ(texte(&w, "label_utilisateur"), "Connecté : awa (vendeur)");
            EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Awa Mobile");
            w.close();
        })
        .lancer();
    EXPECT_EQ(app::demarrer(maison.chemin()), 0);
    EXPECT_THAT(scenario.fenetres_vues,
                ::testing::ElementsAre("login", "principale", "login", "principale"));
}

TEST_F(Boucle, UneBasePlusRecenteSArreteAvantTouteFenetreAvecUneBoiteErreur) {
    {
        // Scoped so this connection is closed before demarrer opens the same file.
        SQLite::Database base(config::DB_PATH, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        base.exec("PRAGMA user_version = 99");
    }
    // No steps are queued, so any window that appears would be closed and fail the test.
    scenario.lancer();
    testing::internal::CaptureStderr();
    int statut = app::demarrer(maison.chemin());
    std::string erreur = testing::internal::GetCapturedStderr();
    EXPECT_NE(statut, 0);
    EXPECT_TRUE(scenario.fenetres_vues.empty());
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, ui::toolkit::boites::Genre::erreur);
    EXPECT_THAT(b[0].texte.toStdString(),
                ::testing::StartsWith("La base est en version 99, l'application ne connaît que "
                                      "la version "));
    // The box and stderr carry the same message; stderr adds a trailing newline.
    EXPECT_EQ(b[0].texte.toStdString() + "\n", erreur);
}

TEST_F(Boucle, UneFenetrePrincipaleImpossibleRamenerALaConnexion) {
    db::init_db();
    test::compte("awa", "vendeur");
    // The checkout cannot be built (a store locked by another program, say).
    ui::Fabriques fabriques = ui::fabriques_sections();
    // Replaces only the "caisse" factory in a copy of the sections; the others stay as built by
    // fabriques_sections.
    fabriques["caisse"] = [](QWidget*, const auth::Utilisateur&) -> ui::Vue* {
        throw std::runtime_error("database is locked");
    };
    scenario.puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "awa", "secret"); })
        .puis<LoginWindow>([this](LoginWindow& w) {
            auto b = boites.relever();
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].genre, ui::toolkit::boites::Genre::erreur);
            EXPECT_EQ(b[0].titre, "Erreur");
            EXPECT_EQ(b[0].texte, "database is locked");
            EXPECT_TRUE(texte(&w, "label_erreur").isEmpty());  // a new login window
            w.close();
        })
        .lancer();
    app::boucle_connexion(fabriques);
    EXPECT_THAT(scenario.fenetres_vues, ::testing::ElementsAre("login", "login"));
}

TEST_F(Boucle, CopieRateeAnnonceeAuProchainAdministrateurEtUneSeuleFois) {
    db::init_db();
    test::compte("patron", "admin");
    test::compte("awa", "vendeur");
    // The failure notice is stored under sauvegardes_auto::CLE_ECHEC, as a failed automatic backup
    // would leave it.
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("INSERT INTO settings (cle, valeur) VALUES (?, ?)",
                     std::string(sauvegardes_auto::CLE_ECHEC),
                     std::string("Sauvegarde impossible : plus de place sur le disque."));
    });
    scenario.puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "awa", "secret"); })
        .puis<MainWindow>([this](MainWindow& w) {
            // A vendeur login does not consume the notice; the admin after them still gets it
            // below.
            EXPECT_TRUE(boites.relever().empty());  // a seller is not told
            test::enfant<QPushButton>(&w, "bouton_deconnexion")->click();
        })
        .puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "patron", "secret"); })
        .puis<MainWindow>([this](MainWindow& w) {
            auto b = boites.relever();
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].genre, ui::toolkit::boites::Genre::avertissement);
            EXPECT_EQ(b[0].texte, "Sauvegarde impossible : plus de place sur le disque.");
            test::enfant<QPushButton>(&w, "bouton_deconnexion")->click();
        })
        .puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "patron", "secret"); })
        .puis<MainWindow>([this](MainWindow& w) {
            // The warning shown to the first admin cleared the notice, so a second admin login
            // shows nothing.
            EXPECT_TRUE(boites.relever().empty());  // told once
            w.close();
        })
        .lancer();
    app::boucle_connexion();
}

TEST_F(Boucle, DeconnexionFaitLaCopieDueMaisPasLaFermeture) {
    db::init_db();
    test::compte("awa", "vendeur");
    namespace fs = std::filesystem;
    auto copies = [] {
        std::size_t n = 0;
        if (fs::exists(sauvegarde::dossier_sauvegardes()))
            for (const auto& e : fs::directory_iterator(sauvegarde::dossier_sauvegardes()))
                n += e.path().filename().string().ends_with("-auto.db");
        return n;
    };
    scenario.puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "awa", "secret"); })
        .puis<MainWindow>([&](MainWindow& w) {
            EXPECT_EQ(copies(), 0u);
            test::enfant<QPushButton>(&w, "bouton_deconnexion")->click();
        })
        .puis<LoginWindow>([&](LoginWindow& w) {
            // Logging out made exactly one -auto.db copy. The check after the loop shows that
            // closing the login window added none.
            EXPECT_EQ(copies(), 1u);
            w.close();
        })
        .lancer();
    app::boucle_connexion();
    EXPECT_EQ(copies(), 1u);
}

// A restore from the settings screen: the store is the copy's, the login window comes back
// with the copy's shop name, and its accounts log in.
TEST_F(Boucle, UneRestaurationRameneALaConnexionSurLeMagasinDeLaCopie) {
    namespace fs = std::filesystem;
    db::init_db();
    test::compte("patron", "admin");
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    db::db_cursor([](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO products (sku, nom, prix_achat, prix_vente, quantite, recherche)"
            " VALUES ('ACC-0001', 'Dans la copie', 800, 1500, 4, 'dans la copie')");
    });
    const fs::path copie = maison.chemin() / "copie.db";
    // The copy holds the name "Chez Awa" and the product with 4 units. The later name change and
    // the product's rename to zero stock are what the restore must undo.
    sauvegardes_auto::sauvegarder_vers(copie);
    settings::set_many({{"nom_boutique", "Autre nom"}});
    // Loaded into config so the main window shows "Autre nom" before the restore.
    settings::charger_dans_config();
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("UPDATE products SET nom = 'Après la copie', quantite = 0");
    });
    auto noms = [] {
        return db::db_cursor([](db::Curseur& cur) {
            // With the single product this reads "Après la copie:0" before the restore and "Dans
            // la copie:4" after it.
            return *cur.scalaire<std::string>(
                "SELECT group_concat(nom || ':' || quantite, '|') FROM products");
        });
    };

    scenario.puis<LoginWindow>([](LoginWindow& w) { se_connecter(w, "patron", "secret"); })
        .puis<MainWindow>([&](MainWindow& w) {
            EXPECT_EQ(texte(&w, "label_boutique"), "Autre nom");
            w.afficher("reglages");
            // Answers are queued before the click: the file picker gets the copy's path and the
            // yes/no confirmation gets yes.
            boites.repondre_fichier(QString::fromStdString(copie.string()));
            boites.repondre_oui_non(true);
            test::enfant<QPushButton>(&w, "restaurer")->click();
        })
        .puis<LoginWindow>([&](LoginWindow& w) {
            EXPECT_EQ(noms(), "Dans la copie:4");
            EXPECT_EQ(texte(&w, "label_boutique"), "Chez Awa");
            std::size_t avant = 0;
            for (const auto& e : fs::directory_iterator(sauvegarde::dossier_sauvegardes()))
                avant += e.path().filename().string().ends_with("-avant-restauration.db");
            EXPECT_EQ(avant, 1u);
            se_connecter(w, "patron", "secret");
        })
        .puis<MainWindow>([&](MainWindow& w) {
            EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Chez Awa");
            w.close();
        })
        .lancer();
    app::boucle_connexion();
    EXPECT_THAT(scenario.fenetres_vues,
                ::testing::ElementsAre("login", "principale", "login", "principale"));
    auto b = boites.relever();
    // The run shows three boxes in all; only the third, the restore's, is checked by title.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2].titre, "Restauration");
}
