#include <gmock/gmock.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/erreurs.h"
#include "ui/toolkit/toolkit.h"

using namespace ui::toolkit;
using ::testing::ElementsAre;

namespace {

// Every test leaves the appearance as the program starts it.
class Toolkit : public ::testing::Test {
protected:
    void TearDown() override {
        essais::declencher_minuteries();
        set_appearance_mode("dark");
    }
    boites::Automate boites;
};

QColor pixel(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

}  // namespace

TEST(Couleurs, NomsHexEtPaires) {
    struct Cas {
        const char* nom;
        QRgb attendu;
    };
    for (Cas c : {Cas{"gray", 0xbebebe}, Cas{"gray25", 0x404040}, Cas{"gray30", 0x4d4d4d},
                  Cas{"gray40", 0x666666}, Cas{"gray75", 0xbfbfbf}, Cas{"#e06464", 0xe06464},
                  Cas{"#2E8B57", 0x2e8b57}, Cas{"#fff", 0xffffff}}) {
        EXPECT_EQ(couleur_nommee(c.nom).rgb() & 0xffffff, c.attendu) << c.nom;
    }
    for (const char* faux : {"grise", "#12345", "e06464", "", "#ggg"}) {
        EXPECT_THROW(couleur_nommee(faux), std::invalid_argument) << faux;
    }
    Couleur paire("gray75", "gray25");
    EXPECT_EQ(paire.pour(false), QColor(0xbf, 0xbf, 0xbf));
    EXPECT_EQ(paire.pour(true), QColor(0x40, 0x40, 0x40));
}

TEST_F(Toolkit, LeModeChangeToutesLesFenetresOuvertesALaFois) {
    QWidget a, b;
    for (QWidget* w : {&a, &b}) {
        w->resize(120, 80);
        auto* cadre = new Cadre(w, Cadre::Fond::cadre);
        cadre->coins_carres()->setGeometry(0, 0, 60, 80);
        auto* bouton = new Bouton(w, "x");
        bouton->couleurs(Couleur("gray75", "gray25"), "gray30");
        bouton->setGeometry(60, 0, 60, 80);
        w->show();
    }
    const CouleursTheme& t = couleurs_theme();
    set_appearance_mode("light");
    EXPECT_FALSE(mode_sombre());
    for (QWidget* w : {&a, &b}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), t.fenetre.pour(false));
        EXPECT_EQ(pixel(w, {30, 40}), t.cadre.pour(false));
        EXPECT_EQ(pixel(w, {90, 5}), QColor(0xbf, 0xbf, 0xbf));
    }
    set_appearance_mode("dark");
    for (QWidget* w : {&a, &b}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), t.fenetre.pour(true));
        EXPECT_EQ(pixel(w, {30, 40}), t.cadre.pour(true));
        EXPECT_EQ(pixel(w, {90, 5}), QColor(0x40, 0x40, 0x40));
    }
}

TEST_F(Toolkit, SystemeSuitLaClarteDeLaFenetreDeLaPlateforme) {
    essais::fixer_fenetre_systeme(QColor(0x30, 0x30, 0x30));
    set_appearance_mode("system");
    EXPECT_TRUE(mode_sombre());
    EXPECT_EQ(appearance_mode(), "system");
    essais::fixer_fenetre_systeme(QColor(0xef, 0xef, 0xef));
    EXPECT_FALSE(mode_sombre());
    set_appearance_mode("nimporte");
    EXPECT_EQ(appearance_mode(), "system");
    set_default_color_theme("vert");
    EXPECT_EQ(color_theme(), "blue");
}

TEST_F(Toolkit, LeFiletAttrapeToutEtLeMontreDansUneBoiteErreur) {
    QWidget w;
    auto* metier = new Bouton(&w, "a", [] { throw ErreurMetier("Stock insuffisant."); });
    auto* autre = new Bouton(&w, "b", [] { throw 42; });
    auto* entree = new Entree(&w);
    lier_entree(entree, [] { throw std::runtime_error("disque plein"); });
    apres(&w, 10, [] { throw std::logic_error("minuterie"); });

    metier->click();
    autre->click();
    QTest::keyClick(entree, Qt::Key_Return);
    essais::declencher_minuteries();

    std::vector<QString> textes;
    for (const boites::Boite& b : boites.relever()) {
        EXPECT_EQ(b.genre, boites::Genre::erreur);
        EXPECT_EQ(b.titre, "Erreur");
        textes.push_back(b.texte);
    }
    EXPECT_THAT(textes, ElementsAre("Stock insuffisant.", "Erreur inattendue.", "disque plein",
                                    "minuterie"));
}

TEST_F(Toolkit, LaFacadeEnregistreEtRepondDansLOrdre) {
    boites.repondre_oui_non(true);
    boites.repondre_saisie(QString("5"));
    boites.repondre_saisie(std::nullopt);
    boites::information(nullptr, "T1", "a");
    EXPECT_TRUE(boites::oui_non(nullptr, "T2", "b ?"));
    EXPECT_EQ(boites::saisie(nullptr, "T3", "Quantité :"), QString("5"));
    EXPECT_EQ(boites::saisie(nullptr, "T4", "Mot :", true), std::nullopt);
    EXPECT_EQ(boites.sans_reponse(), 0);
    EXPECT_FALSE(boites::oui_non(nullptr, "T5", "c ?"));  // nothing queued: "Non"
    EXPECT_EQ(boites.sans_reponse(), 1);

    auto b = boites.relever();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].genre, boites::Genre::information);
    EXPECT_EQ(b[1].genre, boites::Genre::oui_non);
    EXPECT_EQ(b[2].texte, "Quantité :");
    EXPECT_FALSE(b[2].masque);
    EXPECT_TRUE(b[3].masque);

    // An inner machine takes over, then hands back.
    {
        boites::Automate interieur;
        boites::avertissement(nullptr, "W", "w");
        EXPECT_EQ(interieur.affichees().size(), 1u);
    }
    boites::erreur(nullptr, "E", "e");
    EXPECT_EQ(boites.affichees().size(), 1u);
}

TEST_F(Toolkit, LiaisonsDeTouchesEtDeSouris) {
    QWidget fenetre;
    auto* pile = pile_verticale(&fenetre);
    auto* entree = new Entree(&fenetre);
    auto* autre = new Entree(&fenetre);
    auto* table = new TableColonnes(&fenetre, {{"a", "A", 80}});
    table->inserer("1", {"x"});
    for (QWidget* w : std::initializer_list<QWidget*>{entree, autre, table})
        pile->addWidget(w);
    fenetre.show();

    int entrees = 0, relachements = 0, doubles = 0, f2 = 0;
    lier_entree(entree, [&] { ++entrees; });
    lier_relachement(entree, [&] { ++relachements; });
    lier_double_clic(table, [&] { ++doubles; });
    lier_touche(&fenetre, Qt::Key_F2, [&] { f2 += 100; });
    lier_touche(&fenetre, Qt::Key_F2, [&] { ++f2; });  // replaces the first

    QTest::keyClicks(entree, "ab");
    QTest::keyClick(entree, Qt::Key_Return);
    QTest::keyClick(entree, Qt::Key_Enter);
    QTest::keyClick(autre, Qt::Key_Return);  // not bound
    EXPECT_EQ(entrees, 2);
    EXPECT_EQ(relachements, 4);  // a, b, Return, Enter
    EXPECT_EQ(entree->text(), "ab");

    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, {10, 10});
    QTest::mouseDClick(table->viewport(), Qt::RightButton, {}, {10, 10});
    EXPECT_EQ(doubles, 1);

    QTest::keyClick(autre, Qt::Key_F2);
    QTest::keyClick(table, Qt::Key_F2);
    EXPECT_EQ(f2, 2);

    // A dialog of the window has the input: the window's key does nothing there.
    Dialogue d(&fenetre, "D", 100, 100);
    auto* dans_dialogue = new Entree(&d);
    d.show();
    QTest::keyClick(dans_dialogue, Qt::Key_F2);
    EXPECT_EQ(f2, 2);
}

TEST_F(Toolkit, MinuteriesAUnCoup) {
    int appels = 0;
    {
        QObject disparu;
        apres(&disparu, 50, [&] { appels += 100; });
    }
    QObject contexte;
    apres(&contexte, 400, [&] { ++appels; });
    EXPECT_THAT(essais::minuteries_en_attente(), ElementsAre(400));
    essais::declencher_minuteries();
    EXPECT_EQ(appels, 1);
    EXPECT_TRUE(essais::minuteries_en_attente().empty());
}

TEST_F(Toolkit, TableDeColonnes) {
    TableColonnes table(
        nullptr, {{"sku", "SKU", 90, Qt::AlignCenter}, {"nom", "Article", 220, Qt::AlignLeft}});
    table.definir_tag("alerte", "#5c2b2b");
    table.inserer("7", {"ACC-0007", "Coque"}, {"alerte"});
    table.inserer("3", {"ACC-0003", "Câble"});
    table.inserer("12", {"ACC-0012", "Chargeur"}, {"autre"});
    EXPECT_THROW(table.inserer("3", {"x", "y"}), std::invalid_argument);

    EXPECT_TRUE(table.isHeaderHidden() == false);
    EXPECT_FALSE(table.rootIsDecorated());
    EXPECT_EQ(table.model()->headerData(1, Qt::Horizontal).toString(), "Article");
    EXPECT_EQ(table.model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_THAT(table.ids(), ElementsAre("7", "3", "12"));
    EXPECT_EQ(table.valeurs("3"), QStringList({"ACC-0003", "Câble"}));
    EXPECT_EQ(table.fond("7"), QColor(0x5c, 0x2b, 0x2b));
    EXPECT_FALSE(table.fond("3").isValid());
    EXPECT_FALSE(table.fond("12").isValid());  // a tag without colour draws nothing

    EXPECT_TRUE(table.selection().empty());
    table.selectionner({"12", "7"});
    EXPECT_THAT(table.selection(), ElementsAre("7", "12"));  // top to bottom

    // The columns take the width there is: in proportion when there is room; when
    // there is not, the text column gives way before any value is cut.
    auto somme = [&] {
        int n = 0;
        for (int i = 0; i < 2; ++i)
            n += table.header()->sectionSize(i);
        return n;
    };
    table.show();
    table.resize(700, 200);
    QApplication::processEvents();
    EXPECT_EQ(somme(), table.viewport()->width());
    EXPECT_NEAR(table.header()->sectionSize(0) * 220.0 / table.header()->sectionSize(1), 90, 2);
    table.resize(200, 200);
    QApplication::processEvents();
    EXPECT_EQ(somme(), table.viewport()->width());
    QFontMetrics fm(table.font());
    EXPECT_GT(table.header()->sectionSize(0), fm.horizontalAdvance("ACC-0012"));

    table.lignes_visibles(8, true);
    EXPECT_EQ(table.height(), table.header()->sizeHint().height() + 8 * table.hauteur_ligne() +
                                  2 * table.frameWidth());
    table.vider();
    EXPECT_EQ(table.nb_lignes(), 0);
    EXPECT_TRUE(table.selection().empty());
    table.inserer("7", {"a", "b"});  // the id is free again
}

TEST_F(Toolkit, MenuSegmentsEntreeMasquee) {
    QStringList choisis;
    MenuOptions menu(nullptr, {"0", "2"}, "3", [&](const QString& v) { choisis << v; });
    EXPECT_EQ(menu.valeur(), "3");  // a value outside the choices is shown as it is
    EXPECT_EQ(menu.text(), "3");
    ASSERT_EQ(menu.menu()->actions().size(), 2);
    menu.menu()->actions()[1]->trigger();
    EXPECT_EQ(menu.valeur(), "2");
    menu.set_valeur("0");  // no action
    EXPECT_EQ(choisis, QStringList({"2"}));

    BoutonSegmente seg(nullptr, "QR code", "Code-barres");
    EXPECT_EQ(seg.valeur(), "QR code");
    seg.segment(1)->click();
    EXPECT_EQ(seg.valeur(), "Code-barres");

    Entree mdp(nullptr);
    mdp.masquee();
    QTest::keyClicks(&mdp, "abc");
    EXPECT_EQ(mdp.text(), "abc");
    EXPECT_EQ(mdp.displayText(), QString::fromUtf8("•••"));

    VueOnglets onglets(nullptr);
    QWidget* marges = onglets.ajouter("Marges / Bénéfices");
    onglets.ajouter("Alertes stock");
    onglets.set_onglet("Alertes stock");
    EXPECT_EQ(onglets.onglet("Marges / Bénéfices"), marges);
    EXPECT_EQ(onglets.currentIndex(), 1);
}

TEST_F(Toolkit, AttendreUnDialogueEtDetruireUneFenetre) {
    FenetreApp fenetre;
    auto* d = new Dialogue(&fenetre, "Nouveau", 200, 100);
    apres(d, 0, [d] { d->fermer(); });
    QTimer::singleShot(0, [] { essais::declencher_minuteries(); });
    d->attendre();
    EXPECT_TRUE(d->fermee());
    EXPECT_EQ(d->size(), QSize(200, 100));

    QTimer::singleShot(0, &fenetre, [&] { fenetre.close(); });  // the window manager's close
    fenetre.executer();
    EXPECT_TRUE(fenetre.detruite());
    EXPECT_FALSE(fenetre.isVisible());
    fenetre.executer();  // destroyed: returns at once
}

TEST(Locale, LesNombresRestentAuPointSousUneLocaleFrancaise) {
    // The test main asks for fr_FR.UTF-8 and the QApplication took it for everything...
    ASSERT_THAT(std::string(setlocale(LC_TIME, nullptr)), ::testing::StartsWith("fr_FR"))
        << "la locale fr_FR.UTF-8 manque (scripts/install-deps.sh la crée)";
    // ...except numbers, set back right after.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    char texte[32];
    std::snprintf(texte, sizeof texte, "%.2f", 12.5);
    EXPECT_STREQ(texte, "12.50");
    EXPECT_EQ(std::strtod("2.75", nullptr), 2.75);
}
