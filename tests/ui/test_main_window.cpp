/*
 * Tests the main window's sidebar, section switching, appearance menu, first-run greeting and exit
 * signals. Every real screen is replaced by VueEssai, which counts its on_show calls.
 * toutes_les_sections supplies one factory per entry of LIBELLES. The window keeps only the
 * sections the user's role allows and a factory exists for, in a fixed order, and builds each view
 * only when first shown. Highlighting is checked by sampling the colour of grabbed pixels.
 * TearDown restores the dark appearance that one test switches away from.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "base/config.h"
#include "core/settings.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/login_view.h"
#include "ui/main_window.h"

using namespace ui;
using ::testing::ElementsAre;
namespace tk = ui::toolkit;

namespace {

// A view that counts how often it is shown.
class VueEssai : public Vue {
public:
    using Vue::Vue;
    // Counts every show, including shows of a view that was already built.
    void on_show() override { ++montree; }
    int montree = 0;
};

// Every section of ACCES, each with a counting view.
Fabriques toutes_les_sections() {
    Fabriques f;
    for (const auto& [cle, libelle] : LIBELLES) {
        // Every factory ignores the user and builds a new counting view inside the area the window
        // gives it.
        f[cle] = [](QWidget* zone, const auth::Utilisateur&) { return new VueEssai(zone); };
    }
    return f;
}

auth::Utilisateur utilisateur(const std::string& nom, const std::string& role) {
    // Only the name and role vary between calls; the id is always 1.
    return {1, nom, role, false};
}

class FenetrePrincipale : public test::AvecBase {
protected:
    // The appearance mode is set through a free function, so it outlives the window. Each test
    // ends by setting dark back for the next one.
    void TearDown() override { tk::set_appearance_mode("dark"); }
    static int montree(MainWindow& w, const std::string& cle) {
        // Valid only for sections already shown: vue returns null for a section never displayed.
        // The cast holds because every factory here builds a VueEssai.
        return static_cast<VueEssai*>(w.vue(cle))->montree;
    }
    static QPushButton* bouton(MainWindow& w, const std::string& cle) {
        return test::enfant<QPushButton>(&w, ("section_" + cle).c_str());
    }
    // Keys of the sidebar buttons in the order findChildren returns them, with the 8-character
    // "section_" prefix cut off.
    static std::vector<std::string> boutons(MainWindow& w) {
        std::vector<std::string> r;
        for (QPushButton* b : w.findChildren<QPushButton*>()) {
            if (b->objectName().startsWith("section_"))
                r.push_back(b->objectName().mid(8).toStdString());
        }
        return r;
    }
    // The colour painted near a widget's left edge, half-way down.
    static QColor fond(QWidget* w) { return w->grab().toImage().pixelColor(6, w->height() / 2); }
    tk::boites::Automate boites;
};

}  // namespace

TEST_F(FenetrePrincipale, TitreBarreLateraleEtPremiereSection) {
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    // The shop name is stored, then loaded into config, which the title and the sidebar label read
    // from.
    settings::charger_dans_config();
    MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
    EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Chez Awa");
    EXPECT_EQ(w.size(), QSize(1100, 680));  // the test screen is larger
    EXPECT_EQ(w.minimumSize(), QSize(960, 600));
    EXPECT_EQ(test::enfant<QLabel>(&w, "label_boutique")->text(), "Chez Awa");
    EXPECT_EQ(test::enfant<QLabel>(&w, "label_utilisateur")->text(), "Connecté : admin (admin)");
    auto* menu = test::enfant<QComboBox>(&w, "menu_apparence");
    EXPECT_EQ(menu->currentText(), "dark");
    QStringList valeurs;
    for (int i = 0; i < menu->count(); ++i)
        valeurs << menu->itemText(i);
    EXPECT_EQ(valeurs, QStringList({"dark", "light", "system"}));
    auto* sortie = test::enfant<QPushButton>(&w, "bouton_deconnexion");
    EXPECT_EQ(sortie->text(), "⎋  Déconnexion");
    w.show();
    EXPECT_EQ(fond(sortie), QColor(0x66, 0x66, 0x66));  // gray40

    EXPECT_THAT(w.sections(), ElementsAre("caisse", "clients", "produits", "inventaire", "rapports",
                                          "utilisateurs", "reglages"));
    EXPECT_THAT(boutons(w), ElementsAre("caisse", "clients", "produits", "inventaire", "rapports",
                                        "utilisateurs", "reglages"));
    EXPECT_EQ(bouton(w, "reglages")->text(), "⚙️  Réglages");
    EXPECT_EQ(bouton(w, "caisse")->text(), QString::fromUtf8("\U0001F6D2  Caisse"));
    // Configured shop: the checkout first, no greeting.
    EXPECT_EQ(w.section_affichee(), "caisse");
    EXPECT_EQ(montree(w, "caisse"), 1);
    EXPECT_TRUE(test::minuteries(&w).empty());
    // A section's view is built the first time it is shown.
    EXPECT_NE(w.vue("caisse"), nullptr);
    EXPECT_EQ(w.vue("produits"), nullptr);
}

TEST_F(FenetrePrincipale, AfficherMontreRappelleEtSurligne) {
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
    w.show();
    bouton(w, "rapports")->click();
    bouton(w, "rapports")->click();
    // A second click on the displayed section shows the same view again, giving 2 shows and no
    // rebuild. The first section was shown only once, at construction.
    EXPECT_EQ(montree(w, "rapports"), 2);
    EXPECT_EQ(montree(w, "caisse"), 1);
    EXPECT_TRUE(w.vue("rapports")->isVisible());
    EXPECT_FALSE(w.vue("caisse")->isVisible());
    // The displayed view fills its container.
    EXPECT_EQ(w.vue("rapports")->size(), w.vue("rapports")->parentWidget()->size());

    const QColor normal = fond(bouton(w, "caisse"));
    EXPECT_EQ(normal, QColor(0x2a, 0x64, 0xa6));  // the theme's button, dark
    // Only the current section's button may differ from the theme's normal button colour.
    for (const std::string& cle : w.sections()) {
        if (cle != "rapports") {
            EXPECT_EQ(fond(bouton(w, cle)), normal) << cle;
        }
    }
    EXPECT_EQ(fond(bouton(w, "rapports")), QColor(0x40, 0x40, 0x40));  // gray25

    // The appearance menu switches at once, from the keyboard too; the configuration
    // keeps its value.
    auto* menu = test::enfant<QComboBox>(&w, "menu_apparence");
    menu->setFocus();
    // Down moves the combo to its next value, light. The theme changes at once and the highlight
    // turns to the light grey, while config::APPARENCE keeps dark.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->currentText(), "light");
    EXPECT_FALSE(tk::mode_sombre());
    EXPECT_EQ(fond(bouton(w, "rapports")), QColor(0xbf, 0xbf, 0xbf));  // gray75
    EXPECT_EQ(config::APPARENCE, "dark");
    LoginWindow suivante;  // the next window goes back to APPARENCE
    EXPECT_TRUE(tk::mode_sombre());
}

TEST_F(FenetrePrincipale, SectionsParRole) {
    MainWindow vendeur(utilisateur("awa", "vendeur"), toutes_les_sections());
    // A vendeur sees three sections, and the window opens on the till without the greeting.
    EXPECT_THAT(vendeur.sections(), ElementsAre("caisse", "clients", "inventaire"));
    EXPECT_THAT(boutons(vendeur), ElementsAre("caisse", "clients", "inventaire"));
    EXPECT_EQ(vendeur.section_affichee(), "caisse");
    EXPECT_EQ(test::enfant<QLabel>(&vendeur, "label_utilisateur")->text(),
              "Connecté : awa (vendeur)");
    EXPECT_TRUE(test::minuteries(&vendeur).empty());  // never greeted

    // An unknown role gets no sections, no buttons and no displayed section.
    MainWindow inconnu(utilisateur("x", "stagiaire"), toutes_les_sections());
    EXPECT_TRUE(inconnu.sections().empty());
    EXPECT_TRUE(boutons(inconnu).empty());
    EXPECT_EQ(inconnu.section_affichee(), "");

    // Sections whose screen is missing are left out, in ACCES order.
    Fabriques deux = toutes_les_sections();
    deux.erase("produits");
    deux.erase("utilisateurs");
    deux.erase("reglages");
    deux.erase("inventaire");
    deux.erase("clients");
    MainWindow admin(utilisateur("admin", "admin"), deux);
    EXPECT_THAT(admin.sections(), ElementsAre("caisse", "rapports"));
    EXPECT_TRUE(test::minuteries(&admin).empty());  // no settings screen, no greeting
}

TEST_F(FenetrePrincipale, BienvenueTantQueLaBoutiqueNEstPasConfiguree) {
    {
        MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
        w.show();
        EXPECT_EQ(w.section_affichee(), "reglages");
        EXPECT_EQ(montree(w, "reglages"), 1);
        EXPECT_EQ(w.vue("caisse"), nullptr);
        EXPECT_EQ(fond(bouton(w, "reglages")), QColor(0x40, 0x40, 0x40));
        EXPECT_THAT(test::minuteries(&w), ElementsAre(400));
        EXPECT_TRUE(boites.affichees().empty());
        test::declencher_minuteries(&w);
        auto b = boites.relever();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].genre, tk::boites::Genre::information);
        EXPECT_EQ(b[0].titre, "Bienvenue");
        EXPECT_EQ(b[0].texte,
                  "Renseignez le nom de votre boutique et vos infos dans Réglages — elles "
                  "apparaîtront sur les tickets.");
        EXPECT_TRUE(test::minuteries(&w).empty());
    }
    settings::set_many({{"nom_boutique", "  "}});  // blank is not a name
    {
        // This window is destroyed before the event loop runs, so its queued greeting never fires.
        MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
        EXPECT_EQ(w.section_affichee(), "reglages");
        EXPECT_THAT(test::minuteries(&w), ElementsAre(400));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(boites.relever().empty());  // the window went first: its timer with it
}

TEST_F(FenetrePrincipale, DeconnexionOuFermeture) {
    // The logout button hides the window and emits only deconnexion; close emits only fermee. The
    // caller can therefore tell a logout from quitting.
    int deconnexions = 0, fermetures = 0;
    MainWindow a(utilisateur("admin", "admin"), toutes_les_sections());
    QObject::connect(&a, &MainWindow::deconnexion, [&] { ++deconnexions; });
    QObject::connect(&a, &MainWindow::fermee, [&] { ++fermetures; });
    a.show();
    test::enfant<QPushButton>(&a, "bouton_deconnexion")->click();
    EXPECT_EQ(deconnexions, 1);
    EXPECT_EQ(fermetures, 0);
    EXPECT_FALSE(a.isVisible());

    MainWindow b(utilisateur("admin", "admin"), toutes_les_sections());
    QObject::connect(&b, &MainWindow::deconnexion, [&] { ++deconnexions; });
    QObject::connect(&b, &MainWindow::fermee, [&] { ++fermetures; });
    b.show();
    b.close();
    EXPECT_EQ(deconnexions, 1);
    EXPECT_EQ(fermetures, 1);
    EXPECT_FALSE(b.isVisible());
}
