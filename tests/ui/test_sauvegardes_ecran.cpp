#include <gmock/gmock.h>

#include <SQLiteCpp/Database.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "base/config.h"
#include "base/horloge.h"
#include "core/sales.h"
#include "core/sauvegardes_auto.h"
#include "core/settings.h"
#include "database/models.h"
#include "support/contenu_base.h"
#include "support/maison.h"
#include "ui/backup_panel.h"
#include "ui/essais_ecrans.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/settings_view.h"

using namespace ui;
namespace tk = ui::toolkit;
namespace fs = std::filesystem;
using tk::boites::Boite;
using tk::boites::Genre;

namespace {

using test::fichiers;

class EcranSauvegardes : public test::AvecBase {
protected:
    EcranSauvegardes() {
        horloge::fixer("2026-05-01T08:00:00");
        fond.resize(900, 1200);
    }
    SettingsView& ouvrir() {
        vue = std::make_unique<SettingsView>(&fond);
        vue->resize(900, 1200);
        fond.show();
        return *vue;
    }
    QString texte(const char* nom) { return test::enfant<QLabel>(vue.get(), nom)->text(); }
    QPushButton* bouton(const char* nom) { return test::enfant<QPushButton>(vue.get(), nom); }
    // The section left and shown again.
    void revenir() {
        vue->hide();
        vue->show();
    }
    // The boxes shown by the time `n` of them are there (the copy ends on its own thread).
    std::vector<Boite> attendre_boites(std::size_t n, QWidget* racine = nullptr) {
        if (!racine)
            racine = vue.get();
        EXPECT_TRUE(QTest::qWaitFor([&] { return boites.affichees().size() >= n; }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !racine->findChild<ProgressDialog*>(); }, 5000));
        return boites.relever();
    }

    QWidget fond;
    std::unique_ptr<SettingsView> vue;
    tk::boites::Automate boites;
};

TEST_F(EcranSauvegardes, SecondDossierChoisiSuiviEtRetire) {
    ouvrir();
    EXPECT_EQ(texte("magasin_protege"),
              QString::fromStdString("Fichier SQLite « " + config::DB_PATH.string() +
                                     " » : les copies sont faites sur ce poste."));
    EXPECT_EQ(texte("copies_automatiques"),
              QString::fromStdString("Une copie du magasin est faite au démarrage et à la "
                                     "déconnexion, toutes les 12 heures au plus, dans « " +
                                     sauvegarde::dossier_sauvegardes().string() + " »."));
    EXPECT_EQ(texte("dossier_externe"), "Aucun second dossier choisi.");
    EXPECT_FALSE(test::enfant<QLabel>(vue.get(), "etat_dossier_externe")->isVisible());
    EXPECT_FALSE(bouton("retirer_dossier_externe")->isEnabled());

    // A cancelled choice changes nothing.
    boites.repondre_fichier(std::nullopt);
    bouton("choisir_dossier_externe")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::fichier);
    EXPECT_EQ(b[0].titre, "Second dossier de sauvegarde");
    EXPECT_FALSE(sauvegardes_auto::dossier_externe());

    const fs::path cle = maison.chemin() / "cle";
    fs::create_directories(cle);
    boites.repondre_fichier(QString::fromStdString(cle.string()));
    bouton("choisir_dossier_externe")->click();
    EXPECT_EQ(sauvegardes_auto::dossier_externe(), cle);
    EXPECT_EQ(texte("dossier_externe").toStdString(), cle.string());
    EXPECT_EQ(texte("etat_dossier_externe"), "Aucune copie n'a encore réussi dans ce dossier.");
    EXPECT_TRUE(bouton("retirer_dossier_externe")->isEnabled());

    // A copy made at logout shows when the section is shown again.
    ASSERT_TRUE(sauvegardes_auto::copie_automatique().externe);
    revenir();
    EXPECT_EQ(texte("etat_dossier_externe"),
              "Dernière copie réussie dans ce dossier : 01/05/2026 08:00.");

    // The key unplugged: said, with the date of the last copy that went there.
    fs::remove_all(cle);
    revenir();
    auto* etat = test::enfant<QLabel>(vue.get(), "etat_dossier_externe");
    EXPECT_EQ(etat->text(),
              "Dossier introuvable (clé non branchée ?) : les copies y sont sautées. Dernière "
              "copie réussie dans ce dossier : 01/05/2026 08:00.");
    EXPECT_EQ(etat->property("role").toString(), "alerte");

    // Plugged in again and chosen again: the same folder keeps its date.
    fs::create_directories(cle);
    boites.repondre_fichier(QString::fromStdString(cle.string()));
    bouton("choisir_dossier_externe")->click();
    EXPECT_EQ(etat->text(), "Dernière copie réussie dans ce dossier : 01/05/2026 08:00.");
    EXPECT_EQ(etat->property("role").toString(), "discret");

    bouton("retirer_dossier_externe")->click();
    EXPECT_FALSE(sauvegardes_auto::dossier_externe());
    EXPECT_EQ(texte("dossier_externe"), "Aucun second dossier choisi.");
    EXPECT_FALSE(etat->isVisible());
    EXPECT_FALSE(bouton("retirer_dossier_externe")->isEnabled());
}

TEST_F(EcranSauvegardes, SauvegarderMaintenantEcritUneCopieVerifiee) {
    models::creer_produit("Coque", std::nullopt, "", "", 800, 1500, 10);
    const fs::path cle = maison.chemin() / "cle";
    fs::create_directories(cle);
    sauvegardes_auto::choisir_dossier_externe(cle);
    ouvrir();

    // Proposed in the second folder, named after the time; a name typed without its
    // extension gets ".db".
    boites.repondre_fichier(QString::fromStdString((cle / "ma-copie").string()));
    bouton("sauvegarder_maintenant")->click();
    auto b = attendre_boites(2);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].genre, Genre::fichier);
    EXPECT_EQ(b[0].titre, "Sauvegarder le magasin");
    EXPECT_EQ(b[0].texte.toStdString(), (cle / "stock-20260501-080000.db").string());
    EXPECT_EQ(b[1].genre, Genre::information);
    EXPECT_EQ(b[1].titre, "Sauvegarde");
    EXPECT_EQ(b[1].texte.toStdString(),
              "Copie du magasin écrite dans « " + (cle / "ma-copie.db").string() + " ».");
    EXPECT_EQ(test::contenu_base(cle / "ma-copie.db"), test::contenu_base(config::DB_PATH));
    EXPECT_EQ(sauvegarde::examiner_copie(cle / "ma-copie.db").produits, 1);

    // A folder that is not there: the reason, and no file.
    const fs::path absent = maison.chemin() / "absent" / "copie.db";
    boites.repondre_fichier(QString::fromStdString(absent.string()));
    bouton("sauvegarder_maintenant")->click();
    b = attendre_boites(2);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].genre, Genre::erreur);
    EXPECT_EQ(b[1].titre, "Sauvegarde");
    EXPECT_EQ(b[1].texte.toStdString(), "Sauvegarde impossible : le dossier « " +
                                            absent.parent_path().string() + " » est introuvable");

    // The file choice cancelled: nothing runs.
    boites.repondre_fichier(std::nullopt);
    bouton("sauvegarder_maintenant")->click();
    EXPECT_EQ(boites.relever().size(), 1u);
    EXPECT_FALSE(vue->findChild<ProgressDialog*>());
    EXPECT_EQ(fichiers(cle), std::vector<std::string>{"ma-copie.db"});
}

TEST_F(EcranSauvegardes, SauvegardeAnnuleeNeLaisseRien) {
    const fs::path cle = maison.chemin() / "cle";
    fs::create_directories(cle);
    ouvrir();
    // The store held by another program from the file's choice until "Annuler" is
    // pressed: a copy this small would otherwise be done before the click on a busy
    // machine.
    SQLite::Database autre(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
    boites.pendant = [&](const Boite& b) {
        if (b.genre == Genre::fichier)
            autre.exec("BEGIN EXCLUSIVE");
    };
    boites.repondre_fichier(QString::fromStdString((cle / "annulee.db").string()));
    bouton("sauvegarder_maintenant")->click();
    auto* d = vue->findChild<ProgressDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    test::enfant<QPushButton>(d, "bouton_annuler")->click();
    autre.exec("ROLLBACK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vue->findChild<ProgressDialog*>(); }, 10000));
    // Only the file choice: a stop asked for is neither a failure nor a success.
    EXPECT_EQ(boites.relever().size(), 1u);
    EXPECT_TRUE(fichiers(cle).empty());
}

// From the last field, Tab goes through the box's buttons in their visual order, and
// Space runs one.
TEST_F(EcranSauvegardes, AuClavier) {
    const fs::path cle = maison.chemin() / "cle";
    fs::create_directories(cle);
    sauvegardes_auto::choisir_dossier_externe(cle);
    ouvrir();
    QApplication::setActiveWindow(&fond);
    // The box comes after the payment modes' group: Tab leaves its last button for it.
    test::enfant<QPushButton>(vue.get(), "defaut_mode")->setFocus();
    std::vector<QString> ordre;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ordre.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_THAT(ordre,
                ::testing::ElementsAre("choisir_dossier_externe", "retirer_dossier_externe",
                                       "sauvegarder_maintenant", "restaurer", "enregistrer"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Restaurer une copie");
}

struct CasRefus {
    const char* nom;
    std::function<void(const fs::path&)> ecrire;
    std::string raison;  // after "« {fichier} »"
};

// A file that fails a check is refused with its reason before any question; the store
// stays byte for byte as it was.
TEST_F(EcranSauvegardes, UneCopieRefuseeNeChangeRien) {
    const std::vector<CasRefus> cas = {
        {"texte.db", [](const fs::path& f) { std::ofstream(f) << "pas une base"; },
         " n'est pas une base de données"},
        {"tronquee.db",
         [](const fs::path& f) {
             fs::copy_file(config::DB_PATH, f);
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         " est endommagé : la vérification d'intégrité a échoué"},
        {"recente.db",
         [](const fs::path& f) {
             fs::copy_file(config::DB_PATH, f);
             SQLite::Database(f.string(), SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 99");
         },
         " vient d'une version plus récente du programme"},
    };
    models::creer_produit("Coque", std::nullopt, "", "", 800, 1500, 10);
    const std::string avant = test::lire_fichier(config::DB_PATH);
    ouvrir();
    for (const CasRefus& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path f = maison.chemin() / c.nom;
        c.ecrire(f);
        boites.repondre_fichier(QString::fromStdString(f.string()));
        bouton("restaurer")->click();
        auto b = attendre_boites(2);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0].titre, "Restaurer une copie");
        EXPECT_EQ(b[0].texte.toStdString(), sauvegarde::dossier_sauvegardes().string());
        EXPECT_EQ(b[1].genre, Genre::erreur);
        EXPECT_EQ(b[1].titre, "Restauration");
        EXPECT_THAT(b[1].texte.toStdString(), ::testing::StartsWith("Restauration refusée : « " +
                                                                    f.string() + " »" + c.raison));
        EXPECT_TRUE(test::lire_fichier(config::DB_PATH) == avant);
    }
}

// The copy's date and counts are shown and "Non" is the default: answering it, or keeping a
// cart the restore would empty, leaves the store as it was.
TEST_F(EcranSauvegardes, RestaurerDemandeEtNonGardeLeMagasin) {
    test::compte("patron", "admin");
    auto [coque, sku] = models::creer_produit("Coque", std::nullopt, "", "", 800, 1500, 10);
    sales::finaliser_vente({{coque, 1, 1500}});
    const fs::path copie = maison.chemin() / "copie.db";
    sauvegardes_auto::sauvegarder_vers(copie);
    models::creer_produit("Chargeur", std::nullopt, "", "", 800, 1500, 10);

    // A shop already named: an unnamed one gets the window's welcome box 400 ms after it
    // opens, which a busy machine would show in the middle of one of the steps below.
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    MainWindow w(auth::Utilisateur{1, "patron", "admin", false});
    w.show();
    QSignalSpy deconnexion(&w, &MainWindow::deconnexion);
    w.afficher("caisse");
    auto* scan = test::enfant<QLineEdit>(&w, "entree_scan");
    test::taper(scan, QString::fromStdString(sku));
    QTest::keyClick(scan, Qt::Key_Return);
    w.afficher("reglages");
    boites.relever();
    const std::string avant = test::lire_fichier(config::DB_PATH);

    boites.repondre_fichier(QString::fromStdString(copie.string()));
    boites.repondre_oui_non(false);
    test::enfant<QPushButton>(&w, "restaurer")->click();
    auto b = attendre_boites(2, &w);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].genre, Genre::oui_non);
    EXPECT_TRUE(b[1].non_par_defaut);
    EXPECT_EQ(b[1].titre, "Restaurer une copie");
    EXPECT_EQ(b[1].texte.toStdString(),
              sauvegardes_auto::texte_confirmation(sauvegarde::examiner_copie(copie)));
    EXPECT_THAT(b[1].texte.toStdString(),
                ::testing::HasSubstr(": 1 produit, 1 vente, dernière vente le 01/05/2026 08:00."));

    // "Oui" to the restore, but the cart is kept.
    boites.repondre_fichier(QString::fromStdString(copie.string()));
    boites.repondre_oui_non(true);
    boites.repondre_oui_non(false);
    test::enfant<QPushButton>(&w, "restaurer")->click();
    b = attendre_boites(3, &w);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2].titre, "Panier");
    EXPECT_TRUE(test::lire_fichier(config::DB_PATH) == avant);
    EXPECT_TRUE(deconnexion.isEmpty());
    EXPECT_TRUE(w.isVisible());

    // "Annuler" while the copy is being checked: no question, nothing changed. The copy is
    // held by another program until the click, so that the check cannot end before it.
    SQLite::Database autre(copie.string(), SQLite::OPEN_READWRITE);
    autre.exec("BEGIN EXCLUSIVE");
    boites.repondre_fichier(QString::fromStdString(copie.string()));
    test::enfant<QPushButton>(&w, "restaurer")->click();
    auto* d = w.findChild<ProgressDialog*>();
    ASSERT_TRUE(d);
    test::enfant<QPushButton>(d, "bouton_annuler")->click();
    autre.exec("ROLLBACK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.findChild<ProgressDialog*>(); }, 10000));
    b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(test::lire_fichier(config::DB_PATH) == avant);

    // "Oui" to both: the store is the copy's, the window logs out.
    boites.repondre_fichier(QString::fromStdString(copie.string()));
    boites.repondre_oui_non(true);
    boites.repondre_oui_non(true);
    test::enfant<QPushButton>(&w, "restaurer")->click();
    b = attendre_boites(4, &w);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[3].genre, Genre::information);
    EXPECT_EQ(b[3].titre, "Restauration");
    EXPECT_THAT(b[3].texte.toStdString(),
                ::testing::MatchesRegex("Magasin restauré depuis « .*copie\\.db » \\(copie du "
                                        ".*\\)\\.\nL'ancien magasin est gardé dans « "
                                        ".*stock-20260501-080000-avant-restauration\\.db »\\."
                                        "\n\nReconnectez-vous\\."));
    EXPECT_EQ(deconnexion.count(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(test::contenu_base(config::DB_PATH), test::contenu_base(copie));
}

// Backups are the administrator's: a seller's window has no way to them.
TEST_F(EcranSauvegardes, LeVendeurNeVoitPasLesSauvegardes) {
    MainWindow w(auth::Utilisateur{2, "awa", "vendeur", false});
    w.show();
    w.afficher("reglages");
    EXPECT_EQ(w.vue("reglages"), nullptr);
    EXPECT_FALSE(w.findChild<BackupPanel*>());
    EXPECT_FALSE(w.findChild<QPushButton*>("restaurer"));
}

}  // namespace
