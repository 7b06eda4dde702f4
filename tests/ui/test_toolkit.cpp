/*
 * Tests for the widget toolkit, each driving real widgets and checking what is painted, recorded
 * or selected. The fixture's dialog automaton captures every box the code under test raises, so
 * error and question boxes are read back from it instead of blocking. Appearance mode is
 * process-wide, as the two-window test shows, which is why TearDown puts it back to dark after
 * each test. The last two tests scan the source tree for event loops and style sheets and check
 * the numeric locale.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "base/erreurs.h"
#include "support/dossiers.h"
#include "ui/essais_ecrans.h"
#include "ui/toolkit/toolkit.h"

using namespace ui::toolkit;
using ::testing::ElementsAre;

namespace {

// Every test leaves the appearance as the program starts it.
class Toolkit : public ::testing::Test {
protected:
    void TearDown() override { set_appearance_mode("dark"); }
    // While this automaton lives, boxes opened through the boites functions are recorded and
    // answered from its queue rather than shown.
    boites::Automate boites;
};

// Grabs the widget's rendering and reads one pixel, so checks see the colour actually painted
// rather than only the palette entry.
QColor pixel(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

struct Ligne {
    std::int64_t id;
    QString nom;
    int prix;
};

// Three declared columns with header, width and alignment; the widths 90, 220 and 80 are the
// proportions the sizing checks below rely on.
class ModeleEssai : public ModeleTable<Ligne> {
public:
    explicit ModeleEssai(QObject* parent)
        : ModeleTable(parent, {{"SKU", 90, Qt::AlignHCenter},
                               {"Article", 220, Qt::AlignLeft},
                               {"Prix", 80, Qt::AlignRight}}) {}

protected:
    // For {3, "Câble", 1500}: column 0 gives "ACC-3", column 1 "Câble", column 2 "1500".
    QString texte(const Ligne& l, int c) const override {
        return c == 0 ? QString("ACC-%1").arg(l.id) : c == 1 ? l.nom : QString::number(l.prix);
    }
    // The id is what the view uses to keep a selection across reloads.
    std::int64_t id_de(const Ligne& l) const override { return l.id; }
    QColor fond(const Ligne& l) const override {
        // A price of zero paints the row dark red; any other price returns an invalid QColor,
        // which the model reports as no background at all.
        return l.prix == 0 ? QColor("#5c2b2b") : QColor();
    }
};

}  // namespace

// Each window holds a frame over its left half (x 0–59) and a neutral button over its right half
// (x 60–119), so the pixels sampled below fall one in each.
TEST_F(Toolkit, LeModeChangeToutesLesFenetresOuvertesALaFois) {
    QWidget a, b;
    for (QWidget* w : {&a, &b}) {
        w->resize(120, 80);
        auto* c = cadre(w, "barre");
        c->setGeometry(0, 0, 60, 80);
        auto* neutre = bouton(w, "x", "neutre");
        neutre->setGeometry(60, 0, 60, 80);
        w->show();
    }
    set_appearance_mode("light");
    EXPECT_FALSE(mode_sombre());
    for (QWidget* w : {&a, &b}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), couleurs::FENETRE.clair);
        EXPECT_EQ(pixel(w, {30, 40}), couleurs::CADRE.clair);
        EXPECT_EQ(pixel(w, {90, 5}), QColor(0x66, 0x66, 0x66));
    }
    set_appearance_mode("dark");
    for (QWidget* w : {&a, &b}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), couleurs::FENETRE.sombre);
        EXPECT_EQ(pixel(w, {30, 40}), couleurs::CADRE.sombre);
    }
    // A role given later takes its rule at once.
    auto* danger = bouton(&a, "y");
    danger->setGeometry(0, 0, 60, 40);
    set_role(danger, "danger");
    EXPECT_EQ(pixel(danger, {6, 20}), QColor(0xb5, 0x43, 0x43));
}

TEST_F(Toolkit, SystemeSuitLaClarteDeLaFenetreDeLaPlateforme) {
    // The platform window colour decides "system": 0x30 grey counts as dark, 0xef as light, and it
    // is read again on each query.
    essais::fixer_fenetre_systeme(QColor(0x30, 0x30, 0x30));
    set_appearance_mode("system");
    EXPECT_TRUE(mode_sombre());
    EXPECT_EQ(appearance_mode(), "system");
    essais::fixer_fenetre_systeme(QColor(0xef, 0xef, 0xef));
    EXPECT_FALSE(mode_sombre());
    // An unknown mode name leaves the mode as system, and an unknown colour theme falls back to
    // "blue".
    set_appearance_mode("nimporte");
    EXPECT_EQ(appearance_mode(), "system");
    set_default_color_theme("vert");
    EXPECT_EQ(color_theme(), "blue");
}

TEST_F(Toolkit, LeFocusSeVoitDansLesDeuxModes) {
    // Each control draws the focus colour at its edge when it has the keyboard, and not
    // otherwise.
    QWidget w;
    auto* b = bouton(&w, "Valider");
    auto* menu = menu_options(&w, {"a", "b"}, "a");
    auto* e = entree(&w);
    auto* autre = entree(&w);
    b->setGeometry(0, 0, 120, 40);
    menu->setGeometry(0, 50, 120, 32);
    e->setGeometry(0, 90, 120, 32);
    autre->setGeometry(0, 130, 120, 32);
    w.resize(140, 170);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const char* mode : {"dark", "light"}) {
        set_appearance_mode(mode);
        const QColor focus = couleurs::FOCUS.pour(mode_sombre());
        // Focus goes to the spare entry first so that each control is seen unfocused before it
        // takes the keyboard; the sample at x = 1, mid-height, lies on the left edge where the
        // focus colour is drawn.
        for (QWidget* c : std::initializer_list<QWidget*>{b, menu, e}) {
            autre->setFocus();
            EXPECT_NE(pixel(c, {1, c->height() / 2}), focus) << mode;
            c->setFocus();
            EXPECT_EQ(pixel(c, {1, c->height() / 2}), focus)
                << mode << " " << c->metaObject()->className();
        }
    }
}

// Three kinds of failure reach the net: a business error keeps its message, a thrown int becomes
// "Erreur inattendue.", and an exception from a timer callback shows its what() text.
TEST_F(Toolkit, LeFiletAttrapeToutEtLeMontreDansUneBoiteErreur) {
    QWidget w;
    auto* metier = bouton(&w, "a");
    auto* autre = bouton(&w, "b");
    QObject::connect(metier, &QPushButton::clicked,
                     protege(&w, [] { throw ErreurMetier("Stock insuffisant."); }));
    QObject::connect(autre, &QPushButton::clicked, protege(&w, [] { throw 42; }));
    apres(&w, 10, [] { throw std::logic_error("minuterie"); });

    metier->click();
    autre->click();
    // Fires the pending timer at once instead of waiting 10 ms.
    test::declencher_minuteries(&w);

    std::vector<QString> textes;
    for (const boites::Boite& b : boites.relever()) {
        EXPECT_EQ(b.genre, boites::Genre::erreur);
        EXPECT_EQ(b.titre, "Erreur");
        textes.push_back(b.texte);
    }
    EXPECT_THAT(textes, ElementsAre("Stock insuffisant.", "Erreur inattendue.", "minuterie"));
}

// Answers are consumed in call order: information takes none, the first question takes true, the
// two prompts take "5" then no input.
TEST_F(Toolkit, LaFacadeEnregistreEtRepondDansLOrdre) {
    boites.repondre_oui_non(true);
    boites.repondre_saisie(QString("5"));
    boites.repondre_saisie(std::nullopt);
    boites::information(nullptr, "T1", "a");
    EXPECT_TRUE(boites::oui_non(nullptr, "T2", "b ?"));
    EXPECT_EQ(boites::saisie(nullptr, "T3", "Quantité :"), QString("5"));
    EXPECT_EQ(boites::saisie(nullptr, "T4", "Mot :", true), std::nullopt);
    EXPECT_EQ(boites.sans_reponse(), 0);
    // With the queue empty the question answers no and the unanswered count rises to one.
    EXPECT_FALSE(boites::oui_non(nullptr, "T5", "c ?"));  // nothing queued: "Non"
    EXPECT_EQ(boites.sans_reponse(), 1);

    auto b = boites.relever();
    // All five boxes are recorded, including the unanswered one; the fourth argument true on the
    // T4 prompt sets masque.
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].genre, boites::Genre::information);
    EXPECT_EQ(b[1].genre, boites::Genre::oui_non);
    EXPECT_EQ(b[2].texte, "Quantité :");
    EXPECT_FALSE(b[2].masque);
    EXPECT_TRUE(b[3].masque);

    // An inner machine takes over, then hands back.
    {
        // A nested automaton captures boxes for its lifetime; once destroyed, the outer one
        // records again, so the outer list holds only the error box and not the warning.
        boites::Automate interieur;
        boites::avertissement(nullptr, "W", "w");
        EXPECT_EQ(interieur.affichees().size(), 1u);
    }
    boites::erreur(nullptr, "E", "e");
    EXPECT_EQ(boites.affichees().size(), 1u);
}

TEST_F(Toolkit, MinuteriesAUnCoup) {
    int appels = 0;
    {
        // The context dies before its timer fires, so that callback must never run: appels ends at
        // 1, not 101.
        QObject disparu;
        apres(&disparu, 50, [&] { appels += 100; });
    }
    QObject contexte;
    apres(&contexte, 400, [&] { ++appels; });
    EXPECT_THAT(test::minuteries(&contexte), ElementsAre(400));
    test::declencher_minuteries(&contexte);
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);
    // Once fired, the timer is no longer listed: each timer runs only once.
    EXPECT_TRUE(test::minuteries(&contexte).empty());
}

TEST_F(Toolkit, TableTypeeSelectionGardeeParId) {
    ModeleEssai modele(nullptr);
    VueTable table(nullptr, &modele);
    modele.recharger({{7, "Coque", 0}, {3, "Câble", 1500}, {12, "Chargeur", 6000}});

    EXPECT_FALSE(table.isHeaderHidden());
    EXPECT_FALSE(table.rootIsDecorated());
    EXPECT_EQ(test::entetes(&table), QStringList({"SKU", "Article", "Prix"}));
    auto alignement = [&](int c) {
        return modele.index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignement(0), Qt::AlignHCenter);
    EXPECT_EQ(alignement(2), Qt::AlignRight);
    EXPECT_THAT(test::ids(&table), ElementsAre(7, 3, 12));
    EXPECT_EQ(test::rangee(&table, 3), QStringList({"ACC-3", "Câble", "1500"}));
    EXPECT_EQ(modele.index(1, 1).data(Qt::ToolTipRole).toString(), "Câble");
    EXPECT_EQ(modele.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor("#5c2b2b"));
    EXPECT_FALSE(modele.index(1, 0).data(Qt::BackgroundRole).isValid());

    EXPECT_TRUE(table.ids_selectionnes().empty());
    // Ids are given out of order but come back in row order, 7 before 12.
    table.selectionner({12, 7});
    EXPECT_THAT(table.ids_selectionnes(), ElementsAre(7, 12));  // top to bottom
    // Reloaded in another order, one record gone, one new: the selection follows the ids.
    modele.recharger({{12, "Chargeur", 6000}, {5, "Stylet", 500}, {3, "Câble", 1500}});
    EXPECT_THAT(table.ids_selectionnes(), ElementsAre(12));
    EXPECT_EQ(table.id_selectionne(), 12);

    // The columns take the width there is: in proportion when there is room; when
    // there is not, the text column gives way before any value is cut.
    auto somme = [&] {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            n += table.header()->sectionSize(i);
        return n;
    };
    table.show();
    table.resize(780, 200);
    QApplication::processEvents();
    EXPECT_EQ(somme(), table.viewport()->width());
    // With room to spare, columns 0 and 1 keep the declared 90:220 ratio, within two pixels of
    // rounding.
    EXPECT_NEAR(table.header()->sectionSize(0) * 220.0 / table.header()->sectionSize(1), 90, 2);
    // At 220 px the view is narrower than the 390 px declared, so the text column shrinks while
    // the SKU and price columns still fit their widest values.
    table.resize(220, 200);
    QApplication::processEvents();
    EXPECT_EQ(somme(), table.viewport()->width());
    QFontMetrics fm(table.font());
    EXPECT_GT(table.header()->sectionSize(0), fm.horizontalAdvance("ACC-12"));
    EXPECT_GT(table.header()->sectionSize(2), fm.horizontalAdvance("6000"));

    // Eight rows requested: the height becomes header plus eight row heights plus the frame on top
    // and bottom.
    table.lignes_visibles(8, true);
    EXPECT_EQ(table.height(), table.header()->sizeHint().height() + 8 * table.hauteur_ligne() +
                                  2 * table.frameWidth());
}

TEST_F(Toolkit, MenuSegmentsEntreeMasquee) {
    // The current value "3" is not among the choices, so it is added as a third item and shown.
    QComboBox* menu = menu_options(nullptr, {"0", "2"}, "3");
    EXPECT_EQ(menu->currentText(), "3");  // a value outside the choices is shown as it is
    EXPECT_EQ(menu->count(), 3);
    QStringList choisis;
    QObject::connect(menu, &QComboBox::textActivated, [&](const QString& v) { choisis << v; });
    // Programmatic changes emit nothing; only the key press that moves from index 1 to 0 reaches
    // textActivated.
    menu->setCurrentIndex(1);  // no action: only the user's choice acts
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->currentText(), "0");
    EXPECT_EQ(choisis, QStringList({"0"}));
    delete menu;

    // A wheel turned over a menu while scrolling the page leaves its value alone; the menu
    // the user is in still follows the wheel.
    QWidget page;
    auto* roue = menu_options(&page, {"58", "80"}, "58");
    auto* ailleurs = entree(&page);
    roue->setGeometry(0, 0, 120, 32);
    ailleurs->setGeometry(0, 40, 120, 32);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // With focus in the entry the wheel over the menu is ignored; once the menu has focus, one
    // notch down (delta −120) moves it from "58" to "80".
    ailleurs->setFocus();
    auto tourner = [&] {
        const QPointF ici(10, 10);
        QWheelEvent e(ici, roue->mapToGlobal(ici), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(roue, &e);
    };
    tourner();
    EXPECT_EQ(roue->currentText(), "58");
    EXPECT_TRUE(ailleurs->hasFocus());
    roue->setFocus();
    tourner();
    EXPECT_EQ(roue->currentText(), "80");

    ChoixSegmente seg(nullptr, "QR code", "Code-barres");
    EXPECT_EQ(seg.currentText(), "QR code");
    seg.segment(1)->click();
    EXPECT_EQ(seg.currentText(), "Code-barres");

    QLineEdit* mdp = entree(nullptr);
    mdp->setEchoMode(QLineEdit::Password);
    // The typed text is kept as entered while the display shows one bullet per character.
    QTest::keyClicks(mdp, "abc");
    EXPECT_EQ(mdp->text(), "abc");
    EXPECT_EQ(mdp->displayText(), QString::fromUtf8("•••"));
    delete mdp;
}

// Every regular file under src is read line by line; any QEventLoop fails the test, and
// setStyleSheet may appear only in the theme file.
TEST(Sources, UneBoucleUneFeuille) {
    // One event loop: no code makes its own. One style sheet: only the theme sets it.
    namespace fs = std::filesystem;
    const fs::path src = test::dossier_source() / "src";
    const std::regex boucle(R"(\bQEventLoop\b)");
    const std::regex feuille(R"(setStyleSheet\s*\()");
    std::vector<std::string> feuilles;
    for (const auto& f : fs::recursive_directory_iterator(src)) {
        if (!f.is_regular_file())
            continue;
        std::ifstream in(f.path());
        std::string ligne;
        while (std::getline(in, ligne)) {
            EXPECT_FALSE(std::regex_search(ligne, boucle)) << f.path();
            if (std::regex_search(ligne, feuille))
                feuilles.push_back(fs::relative(f.path(), src).string());
        }
    }
    EXPECT_THAT(feuilles, ElementsAre("ui/toolkit/theme.cpp"));
}

TEST(Locale, LesNombresRestentAuPointSousUneLocaleFrancaise) {
    // The test main asks for fr_FR.UTF-8 and the QApplication took it for everything...
    ASSERT_THAT(std::string(setlocale(LC_TIME, nullptr)), ::testing::StartsWith("fr_FR"))
        << "la locale fr_FR.UTF-8 manque (scripts/install-deps.sh la crée)";
    // ...except numbers, set back right after.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    // Under the French locale a comma would be the decimal separator; with LC_NUMERIC at "C" both
    // formatting and parsing keep the dot.
    char texte[32];
    std::snprintf(texte, sizeof texte, "%.2f", 12.5);
    EXPECT_STREQ(texte, "12.50");
    EXPECT_EQ(std::strtod("2.75", nullptr), 2.75);
}
