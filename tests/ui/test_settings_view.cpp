/*
 * Tests of the settings section: the shop fields filled from the configuration, refusals of blank
 * required fields, a save that stores rows and applies them at once, typed text kept across
 * sections, the welcome on an unnamed shop, the payment modes table, the till name and the ESC/POS
 * printer. The EcranReglages fixture builds the view through ouvrir() and finds its widgets by
 * object name. Answers to boxes are queued on tk::boites::Automate before the click that asks, and
 * the boxes shown are read back with relever(). lignes() and modes_stockes() read the stored rows,
 * so each test can compare what the screen did with what was written.
 */
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "base/config.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "core/sales.h"
#include "core/settings.h"
#include "core/ticket.h"
#include "database/models.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/login_view.h"
#include "ui/main_window.h"
#include "ui/settings_view.h"

using namespace ui;
using ::testing::ElementsAre;
namespace tk = ui::toolkit;
namespace fs = std::filesystem;
using tk::boites::Genre;

namespace {

// Every helper looks its widget up under `vue`, so each one needs ouvrir() to have run first;
// otherwise `vue` is null.
class EcranReglages : public test::AvecBase {
protected:
    // Each call replaces the previous view, which the unique_ptr then destroys, so a second call
    // rereads the stored state. ImprimanteEscPosDuPoste relies on this to show poste.conf again.
    // The background is resized and shown so that geometry and visibility checks have real values.
    SettingsView& ouvrir() {
        vue = std::make_unique<SettingsView>(&fond);
        fond.resize(900, 700);
        fond.show();
        return *vue;
    }
    QLineEdit* entree(const char* cle) { return test::enfant<QLineEdit>(vue.get(), cle); }
    QComboBox* menu(const char* cle) { return test::enfant<QComboBox>(vue.get(), cle); }
    // Item texts in menu order, so a test can check both which values are offered and where a
    // value not offered normally was added.
    static QStringList valeurs(QComboBox* m) {
        QStringList r;
        for (int i = 0; i < m->count(); ++i)
            r << m->itemText(i);
        return r;
    }
    // The entry is cleared before typing, so the text replaces the old value instead of being
    // appended to it.
    void remplacer(const char* cle, const QString& texte) {
        entree(cle)->clear();
        test::taper(entree(cle), texte);
    }
    // On a menu that is not editable, setCurrentText only selects an item that already exists; a
    // text that is not offered leaves the choice as it was.
    void choisir(const char* cle, const QString& valeur) { menu(cle)->setCurrentText(valeur); }
    void enregistrer() { test::enfant<QPushButton>(vue.get(), "enregistrer")->click(); }
    QString info() { return test::enfant<QLabel>(vue.get(), "info")->text(); }

    QWidget fond;
    std::unique_ptr<SettingsView> vue;
    tk::boites::Automate boites;
};

// The stored rows in the order they were first written.
std::vector<std::pair<std::string, std::string>> lignes() {
    // ORDER BY rowid gives the order in which the keys were first inserted.
    // EnregistrerStockeEtAppliqueAussitot depends on it to check the order of the saved fields,
    // and an empty vector means no row at all was stored.
    return db::db_cursor([](db::Curseur& cur) {
        std::vector<std::pair<std::string, std::string>> r;
        for (const db::Ligne& l : cur.tous("SELECT cle, valeur FROM settings ORDER BY rowid"))
            r.emplace_back(l.texte("cle"), l.texte("valeur"));
        return r;
    });
}

}  // namespace

TEST_F(EcranReglages, ChampsRemplisDepuisLaConfiguration) {
    config::ADRESSE_BOUTIQUE = "";
    config::TEL_BOUTIQUE = "77 123 45 67";
    // Three is not among the offered values 0 and 2; the check on the decimales menu below expects
    // it to be selected and added as a third item.
    config::DECIMALES = 3;  // stored by other means: shown though not offered
    ouvrir();
    std::vector<std::string> cles;
    // Only labels without an object name are collected: the fixed captions. Named labels such as
    // "info" or "caracteres_ligne", whose text the view sets at run time, are left out.
    for (QLabel* l : vue->findChildren<QLabel*>()) {
        if (l->objectName().isEmpty())
            cles.push_back(l->text().toStdString());
    }
    EXPECT_THAT(
        cles, ElementsAre("Réglages de la boutique", "Nom de la boutique *", "Adresse (ticket)",
                          "Téléphone (ticket)", "Devise", "Décimales (0 pour FCFA, 2 pour €)",
                          "Largeur ticket (mm)", "Message de pied de ticket", "Poste",
                          "Nom de cette caisse (sur les tickets et les rapports)",
                          "Imprimante des tickets", "Connexion", "Périphérique, adresse ou file",
                          "Vitesse du port série (bauds)",
                          "Largeur du rouleau (mm) : 32 caractères sur 58, 48 sur 80",
                          "Page de code (accents)", "Code QR", "Broche du tiroir-caisse",
                          "Remise maximale", "Caissier (%)",
                          "Administrateur (% ; vide : sans limite)", "Second dossier de sauvegarde",
                          "Chaque copie automatique y est aussi écrite : une clé USB, un dossier "
                          "synchronisé.",
                          "Copie à la main",
                          "Restaurer remplace tout le magasin par une copie ; le magasin actuel "
                          "est d'abord gardé parmi les sauvegardes."));
    EXPECT_EQ(entree("nom_boutique")->text(), "Ma Boutique");
    EXPECT_EQ(entree("adresse")->text(), "");
    EXPECT_EQ(entree("telephone")->text(), "77 123 45 67");
    EXPECT_EQ(entree("devise")->text(), "FCFA");
    EXPECT_EQ(entree("pied_ticket")->text(), QString::fromStdString(config::PIED_TICKET));
    // The check pins the entry height, so any layout or style change that alters it makes this
    // test fail.
    EXPECT_EQ(entree("devise")->height(), 38);
    // A value in force that is not offered is shown, and offered besides.
    EXPECT_EQ(menu("decimales")->currentText(), "3");
    EXPECT_EQ(valeurs(menu("decimales")), QStringList({"0", "2", "3"}));
    EXPECT_EQ(menu("largeur_ticket")->currentText(), "58");
    EXPECT_EQ(valeurs(menu("largeur_ticket")), QStringList({"58", "80"}));
    EXPECT_EQ(info(), "");
}

TEST_F(EcranReglages, CaracteresParLigneSousLePied) {
    ouvrir();
    auto* place = test::enfant<QLabel>(vue.get(), "caracteres_ligne");
    EXPECT_EQ(place->text(), "Une ligne de ticket tient 35 caractères sur 58 mm, 43 sur 80 mm.");
    EXPECT_TRUE(place->isVisible());
    // Right under the footer entry, level with it on the left.
    const QRect pied = entree("pied_ticket")->geometry();
    // The label must start at or below the footer entry's bottom edge, less than 20 pixels lower,
    // and share its left x, so it sits right under the entry.
    EXPECT_GE(place->y(), pied.bottom());
    EXPECT_LT(place->y(), pied.bottom() + 20);
    EXPECT_EQ(place->x(), pied.x());
}

TEST_F(EcranReglages, UnNomVideNEnregistreRien) {
    ouvrir();
    remplacer("nom_boutique", "   ");
    // A valid currency is typed next to the blank name to show that the refusal drops the whole
    // save: the currency stays "FCFA" below.
    remplacer("devise", "EUR");
    enregistrer();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::avertissement);
    EXPECT_EQ(b[0].titre, "Champ requis");
    EXPECT_EQ(b[0].texte, "Le nom de la boutique est obligatoire.");
    // No settings row exists at all, so a refused save writes no field, not only the blank name.
    EXPECT_TRUE(lignes().empty());
    EXPECT_EQ(config::DEVISE, "FCFA");
    EXPECT_EQ(info(), "");
}

TEST_F(EcranReglages, EnregistrerStockeEtAppliqueAussitot) {
    ouvrir();
    // Spaces around the name and the telephone are trimmed in storage. A blank currency falls back
    // to "FCFA", and an empty address is stored as an empty string rather than skipped.
    remplacer("nom_boutique", "  Chez Awa  ");
    remplacer("adresse", "");
    remplacer("telephone", " 77 000 00 00 ");
    remplacer("devise", "  ");
    choisir("decimales", "2");
    choisir("largeur_ticket", "80");
    remplacer("pied_ticket", "À bientôt !");
    enregistrer();

    EXPECT_TRUE(boites.relever().empty());
    EXPECT_THAT(lignes(),
                ElementsAre(std::pair<std::string, std::string>{"nom_boutique", "Chez Awa"},
                            std::pair<std::string, std::string>{"adresse", ""},
                            std::pair<std::string, std::string>{"telephone", "77 000 00 00"},
                            std::pair<std::string, std::string>{"devise", "FCFA"},
                            std::pair<std::string, std::string>{"decimales", "2"},
                            std::pair<std::string, std::string>{"largeur_ticket", "80"},
                            std::pair<std::string, std::string>{"pied_ticket", "À bientôt !"}));
    EXPECT_EQ(config::NOM_BOUTIQUE, "Chez Awa");
    EXPECT_EQ(config::ADRESSE_BOUTIQUE, "");
    EXPECT_EQ(config::DEVISE, "FCFA");
    EXPECT_EQ(config::LARGEUR_TICKET_MM, 80);
    // With two decimals now in force, 1234.5 is formatted with a space between thousands and two
    // digits after the point: "1 234.50 FCFA".
    EXPECT_EQ(config::format_prix(1234.5), "1 234.50 FCFA");

    auto* label = test::enfant<QLabel>(vue.get(), "info");
    EXPECT_EQ(label->text(), "Enregistré ✓  (redémarrez pour le titre/la barre latérale)");
    EXPECT_EQ(label->property("role").toString(), "succes");
    // The label's "succes" role must actually paint it in that colour, not just carry the
    // property.
    EXPECT_TRUE(test::peint(label, QColor("#2fbf71")));
    // The entries keep what was typed.
    EXPECT_EQ(entree("nom_boutique")->text(), "  Chez Awa  ");
    EXPECT_EQ(entree("devise")->text(), "  ");

    // The next receipt: new name, no address line, the trimmed telephone, two decimals,
    // the 80 mm roll.
    auto [produit, sku] = models::creer_produit("Coque", std::nullopt, "", "", 500, 1500, 3);
    // A sale made after the save, so the receipt reads the configuration the save just applied.
    auto [vente, total] = sales::finaliser_vente({{produit, 1, 1500}});
    auto pages = test::lire_pdf(ticket::generer_ticket(vente));
    ASSERT_EQ(pages.size(), 1u);
    // The page width is in points: 80 mm / 25.4 × 72 ≈ 226.8, with half a point of tolerance.
    EXPECT_NEAR(pages[0].largeur, 80 / 25.4 * 72, 0.5);
    std::vector<std::string> textes;
    for (const auto& l : pages[0].lignes)
        textes.push_back(l.texte);
    ASSERT_GE(textes.size(), 2u);
    EXPECT_EQ(textes[0], "CHEZ AWA");
    EXPECT_EQ(textes[1], "Tel: 77 000 00 00");
    EXPECT_THAT(textes, ::testing::Contains("TOTAL: 1 500.00 FCFA"));
    EXPECT_THAT(textes, ::testing::Contains("À bientôt !"));

    // The next login window shows the new name.
    LoginWindow suivante;
    // A login window built after the save reads the name from the configuration that was just
    // applied.
    EXPECT_EQ(test::enfant<QLabel>(&suivante, "label_boutique")->text(), "Chez Awa");
}

TEST_F(EcranReglages, RevenirALaSectionGardeCeQuiEtaitTape) {
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    settings::charger_dans_config();
    MainWindow w(auth::Utilisateur{1, "patron", "admin", false});
    auto section = [&](const char* cle) {
        test::enfant<QPushButton>(&w, (std::string("section_") + cle).c_str())->click();
    };
    section("reglages");
    auto* reglages = dynamic_cast<SettingsView*>(w.vue("reglages"));
    ASSERT_NE(reglages, nullptr);
    auto* nom = test::enfant<QLineEdit>(reglages, "nom_boutique");
    nom->clear();
    test::taper(nom, "Awa Mobile");
    // The configuration is changed behind the view. If coming back reloaded the entries from it,
    // the entry would show "Autre" and the check below would fail.
    config::NOM_BOUTIQUE = "Autre";
    section("utilisateurs");
    section("reglages");
    EXPECT_EQ(nom->text(), "Awa Mobile");
}

// On a shop never named, an administrator lands on the settings, greeted; once a name is
// saved there, the next login starts on the first section as usual.
TEST_F(EcranReglages, BienvenueJusquAuPremierNomEnregistre) {
    // Each of the two loop iterations opens a window on a shop that has no name yet. The name is
    // only saved during the second one, so only the window built after the loop should skip the
    // welcome.
    test::compte("patron", "admin");
    auth::Utilisateur patron{1, "patron", "admin", false};
    for (int connexion = 0; connexion < 2; ++connexion) {
        MainWindow w(patron);
        w.show();
        auto* reglages = dynamic_cast<SettingsView*>(w.vue("reglages"));
        ASSERT_NE(reglages, nullptr);
        EXPECT_EQ(w.section_affichee(), "reglages");
        EXPECT_TRUE(reglages->isVisible());
        EXPECT_TRUE(
            test::enfant<QPushButton>(&w, "section_reglages")->property("courant").toBool());
        // The welcome waits on a single 400 ms timer, and no box exists before it fires.
        // declencher_minuteries fires it at once, without waiting.
        EXPECT_THAT(test::minuteries(&w), ElementsAre(400));
        EXPECT_TRUE(boites.affichees().empty());
        test::declencher_minuteries(&w);
        auto b = boites.relever();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].genre, Genre::information);
        EXPECT_EQ(b[0].titre, "Bienvenue");
        EXPECT_EQ(b[0].texte,
                  "Renseignez le nom de votre boutique et vos infos dans Réglages — elles "
                  "apparaîtront sur les tickets.");
        if (connexion == 1) {
            auto* nom = test::enfant<QLineEdit>(reglages, "nom_boutique");
            nom->clear();
            test::taper(nom, "Chez Awa");
            test::enfant<QPushButton>(reglages, "enregistrer")->click();
            // The running window keeps the name it was built with.
            EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Ma Boutique");
        }
    }
    // Built after the name was saved: it must open on the first section, with no pending timer and
    // the new name in its title.
    MainWindow w(patron);
    EXPECT_EQ(w.section_affichee(), w.sections().front());
    EXPECT_NE(w.section_affichee(), "reglages");
    EXPECT_TRUE(test::minuteries(&w).empty());
    EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Chez Awa");
    EXPECT_TRUE(boites.relever().empty());
}

namespace {

// The payment modes as stored, in order: "name" then "+" when active, "R" when a
// reference is required.
std::vector<std::string> modes_stockes() {
    // For example, an inactive "Virement bancaire" that requires a reference gives "Virement
    // bancaireR", and an active "Espèces" without one gives "Espèces+".
    std::vector<std::string> r;
    for (const auto& m : paiements::lister_modes())
        r.push_back(m.nom + (m.actif ? "+" : "") + (m.reference_requise ? "R" : ""));
    return r;
}

}  // namespace

// Every edit of the group is stored at once and the table follows it, the selected mode
// kept; Enter on a row renames it and Ctrl+arrows move it.
TEST_F(EcranReglages, ModesDePaiementModifiesAuClavier) {
    ouvrir();
    fond.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fond));  // shortcuts act in the active window
    auto* table = test::enfant<tk::VueTable>(vue.get(), "table_modes");
    auto bouton = [&](const char* nom) { return test::enfant<QPushButton>(vue.get(), nom); };
    EXPECT_EQ(test::entetes(table), QStringList({"Mode de paiement", "État", "Référence requise"}));
    // Six stored modes at the start; "Wave" then becomes the seventh row, index 6.
    ASSERT_EQ(table->model()->rowCount(), 6);
    EXPECT_EQ(test::rangee_n(table, 1), QStringList({"Mobile Money", "Actif", "Oui"}));
    // The first mode is selected from the start.
    EXPECT_EQ(table->id_selectionne(), paiements::lister_modes()[0].id);

    // Add "Wave", which comes last and selected; require its reference, move it up thrice.
    boites.repondre_saisie(QStringLiteral("  Wave "));
    // The queued answer "  Wave " is trimmed before it is stored, as the row and modes_stockes()
    // show.
    bouton("ajouter_mode")->click();
    EXPECT_EQ(test::rangee_n(table, 6), QStringList({"Wave", "Actif", "Non"}));
    EXPECT_EQ(bouton("reference_mode")->text(), "Exiger la référence");
    bouton("reference_mode")->click();
    EXPECT_EQ(bouton("reference_mode")->text(), "Référence facultative");
    table->setFocus();
    ASSERT_TRUE(table->hasFocus());
    // Each Ctrl+Up moves the selected mode up one row and stores the new order: row 6 → 5 → 4 → 3,
    // which puts "Wave" ahead of "Virement" and "Autre".
    QTest::keyClick(table, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_THAT(modes_stockes(), ElementsAre("Espèces+", "Mobile Money+R", "Carte+", "Wave+R",
                                             "Virement+R", "Autre+", "Crédit client+"));
    EXPECT_EQ(test::rangee_n(table, 3)[0], "Wave");
    EXPECT_EQ(test::rang(table, *table->id_selectionne()), 3);
    // Each sale will start in Wave: said in its state, cash an ordinary mode again.
    EXPECT_EQ(test::rangee_n(table, 0)[1], "Par défaut");
    // Makes the selected mode, "Wave", the default. Its state column then reads "Par défaut", and
    // "Espèces" goes back to "Actif".
    bouton("defaut_mode")->click();
    EXPECT_EQ(paiements::mode_par_defaut(), "Wave");
    EXPECT_EQ(test::rangee_n(table, 3)[1], "Par défaut");
    EXPECT_EQ(test::rangee_n(table, 0)[1], "Actif");

    // Down to "Virement", Enter renames it; then switch it off.
    QTest::keyClick(table, Qt::Key_Down);
    boites.repondre_saisie(QStringLiteral("Virement bancaire"));
    // After the Down key, the selection is row 4, "Virement", and Enter opens the input box to
    // rename it.
    QTest::keyClick(table, Qt::Key_Return);
    auto b = boites.relever();
    // Two boxes because the add's input box has not been read since ajouter_mode; the rename's box
    // comes second.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].genre, Genre::saisie);
    EXPECT_EQ(b[1].texte, "Nouveau nom pour « Virement » :");
    EXPECT_EQ(bouton("activer_mode")->text(), "Désactiver");
    bouton("activer_mode")->click();
    EXPECT_EQ(bouton("activer_mode")->text(), "Activer");
    EXPECT_EQ(test::rangee_n(table, 4), QStringList({"Virement bancaire", "Inactif", "Oui"}));
    // Greyed, unlike the modes still offered.
    EXPECT_EQ(table->model()->index(4, 0).data(Qt::ForegroundRole).value<QColor>(),
              tk::couleurs::TEXTE_DISCRET.pour(tk::mode_sombre()));
    EXPECT_FALSE(table->model()->index(3, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_THAT(modes_stockes(), ElementsAre("Espèces+", "Mobile Money+R", "Carte+", "Wave+R",
                                             "Virement bancaire"
                                             "R",
                                             "Autre+", "Crédit client+"));
    // A cancelled input changes nothing.
    boites.repondre_saisie(std::nullopt);
    bouton("renommer_mode")->click();
    EXPECT_EQ(test::rangee_n(table, 4)[0], "Virement bancaire");
    // Every queued answer has been used up, including the cancelled one.
    EXPECT_TRUE(boites.sans_reponse() == 0);
}

// Core's refusals reach the user in an error box and leave the list as it was.
TEST_F(EcranReglages, ModesDePaiementRefusMontres) {
    // Only cash left active.
    for (const auto& m : paiements::lister_modes())
        if (!m.especes())
            paiements::activer_mode(m.id, false);
    // The view opens with cash as the only active mode, which sets up the first refusal below.
    ouvrir();
    auto* table = test::enfant<tk::VueTable>(vue.get(), "table_modes");
    auto bouton = [&](const char* nom) { return test::enfant<QPushButton>(vue.get(), nom); };
    const auto avant = modes_stockes();

    struct Cas {
        const char* action;
        std::optional<QString> saisie;
        const char* message;
    };
    // Before each case, the first mode ("Espèces") is selected. The refusals are: switching off
    // the last active mode, renaming cash, adding a name that differs from "Carte" only in case,
    // and adding a blank name.
    for (const Cas& c : {
             Cas{"activer_mode", std::nullopt, "Au moins un mode de paiement doit rester actif."},
             Cas{"renommer_mode", QStringLiteral("Cash"),
                 "Le mode « Espèces » ne peut pas être renommé."},
             Cas{"ajouter_mode", QStringLiteral("carte"),
                 "Le mode de paiement « carte » existe déjà."},
             Cas{"ajouter_mode", QStringLiteral("   "),
                 "Le nom d'un mode de paiement ne peut pas être vide."},
         }) {
        SCOPED_TRACE(c.action);
        test::selectionner(table, paiements::lister_modes()[0].id);
        if (c.saisie)
            boites.repondre_saisie(*c.saisie);
        bouton(c.action)->click();
        auto b = boites.relever();
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b.back().genre, Genre::erreur);
        EXPECT_EQ(b.back().titre, "Erreur");
        EXPECT_EQ(b.back().texte.toStdString(), c.message);
        EXPECT_EQ(modes_stockes(), avant);
        // After each refusal, both the stored modes and the table are left as they were.
        EXPECT_EQ(table->model()->rowCount(), 6);
    }

    // Without a selection, the user is asked to choose one.
    table->clearSelection();
    // Any action on a mode needs a selection; moving one up without it only asks for a choice.
    bouton("monter_mode")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].texte, "Sélectionnez un mode de paiement.");
}

TEST_F(EcranReglages, LeNomDeLaCaisseVaDansPosteConf) {
    ouvrir();
    EXPECT_EQ(entree("caisse")->text(), "Caisse 1");
    remplacer("caisse", "   ");
    enregistrer();
    ASSERT_EQ(boites.affichees().size(), 1u);
    // The blank till name is refused with a box, and the name in force stays the default one.
    EXPECT_EQ(boites.relever()[0].texte, "Indiquez le nom de la caisse.");
    EXPECT_EQ(config::CAISSE, "Caisse 1");

    remplacer("caisse", "Comptoir 2");
    enregistrer();
    EXPECT_TRUE(boites.affichees().empty());
    EXPECT_EQ(config::CAISSE, "Comptoir 2");
    // The till name is written to the per-machine file as a single "caisse=" line, not into the
    // settings table.
    EXPECT_EQ(test::lire_fichier(config::APP_HOME / "poste.conf"), "caisse=Comptoir 2\n");
    // config::CAISSE is global and outlives this test, so it is reset for the tests that follow.
    config::CAISSE = config::CAISSE_DEFAUT;
}

// The receipt printer of this PC: hidden fields until ESC/POS is chosen, checked before
// anything is written, and a test page that says how it went.
TEST_F(EcranReglages, ImprimanteEscPosDuPoste) {
    tk::TRAVAUX_SYNCHRONES = true;  // the test page's answer read as soon as clicked
    const fs::path conf = config::APP_HOME / "poste.conf";
    ouvrir();
    EXPECT_EQ(menu("imprimante")->currentText(), "PDF (imprimante du système)");
    auto* bloc = test::enfant<QWidget>(vue.get(), "bloc_escpos");
    EXPECT_FALSE(bloc->isVisible());
    enregistrer();
    EXPECT_FALSE(fs::exists(conf));  // staying on the PDF writes nothing

    choisir("imprimante", "ESC/POS");
    EXPECT_TRUE(bloc->isVisible());
    choisir("imprimante_connexion", "Réseau (hôte:port)");
    enregistrer();
    // Choosing the network connection with no address is refused before anything is written, as
    // the next check confirms.
    ASSERT_EQ(boites.affichees().size(), 1u);
    EXPECT_EQ(boites.relever()[0].texte,
              "Indiquez l'adresse de l'imprimante (par exemple 192.168.1.50:9100).");
    EXPECT_FALSE(escpos::imprimante_du_poste(conf));

    // A device file: the test page's bytes land in it.
    const fs::path lp0 = config::APP_HOME / "lp0";
    // An empty file stands as the USB device, so the test page's bytes can be read back from it.
    std::ofstream(lp0).close();
    choisir("imprimante_connexion", "USB (fichier de périphérique)");
    remplacer("imprimante_adresse", QString::fromStdString(lp0.string()));
    choisir("imprimante_largeur", "58");
    choisir("imprimante_qr", "Image (imprimantes sans code QR)");
    test::enfant<QPushButton>(vue.get(), "page_de_test")->click();
    EXPECT_EQ(info(), "Page de test imprimée ✓");
    // The file must hold exactly the bytes escpos::page_de_test builds from the settings chosen in
    // the form.
    EXPECT_EQ(test::lire_fichier(lp0),
              escpos::page_de_test({58, escpos::PageCode::cp858, false, true}));
    EXPECT_FALSE(escpos::imprimante_du_poste(conf));  // tried, not yet saved

    // Cashiers open the drawer alone only when allowed here.
    auto* caissiers = test::enfant<QCheckBox>(vue.get(), "tiroir_caissiers");
    EXPECT_FALSE(caissiers->isChecked());
    caissiers->setChecked(true);
    enregistrer();
    EXPECT_TRUE(boites.affichees().empty());
    // With the drawer checkbox ticked, this save now writes the printer to poste.conf, with the
    // connection, address, width and QR choice taken from the form.
    const auto i = escpos::imprimante_du_poste(conf);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->destination.sorte, escpos::Connexion::fichier);
    EXPECT_EQ(i->destination.adresse, lp0.string());
    EXPECT_EQ(i->reglages.largeur_mm, 58);
    EXPECT_FALSE(i->reglages.qr_natif);
    EXPECT_TRUE(i->tiroir.caissiers);

    // A missing device says so where the result shows.
    fs::remove(lp0);
    test::enfant<QPushButton>(vue.get(), "page_de_test")->click();
    // Without the device file, the test page fails and the reason is shown in the info label, not
    // in a box.
    EXPECT_EQ(info(), QString::fromStdString("Imprimante introuvable : " + lp0.string() +
                                             " n'existe pas. Vérifiez qu'elle est allumée et "
                                             "que son câble est branché."));

    // Reopened, the view shows what poste.conf holds.
    ouvrir();
    // Reopened, the view rebuilds the printer fields from poste.conf, not from the widgets that
    // were just destroyed.
    EXPECT_EQ(menu("imprimante")->currentText(), "ESC/POS");
    EXPECT_EQ(entree("imprimante_adresse")->text(), QString::fromStdString(lp0.string()));
    EXPECT_EQ(menu("imprimante_largeur")->currentText(), "58");
    EXPECT_TRUE(test::enfant<QCheckBox>(vue.get(), "tiroir_caissiers")->isChecked());
}
