/*
 * Keeps the application's appearance in one static state and applies it as a palette plus one
 * application-wide style sheet, both built from the light or dark member of the couleurs pairs.
 * appliquer turns the mode (dark, light or following the system) into a sombre flag and only
 * pushes the palette and the sheet when that flag changed or nothing has been applied yet.
 * preparer_application is meant to run once QApplication exists: it records the platform's window
 * colour, sets the Fusion style and a 13 px font, then forces a first application. set_role tags a
 * widget with the property that the sheet's selectors match.
 */
#include "ui/toolkit/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <clocale>

#include "ui/toolkit/activation.h"
#include "ui/toolkit/couleurs.h"

namespace ui::toolkit {

namespace {

struct Etat {
    // mode holds "dark", "light" or "system", as set_appearance_mode leaves it. fenetre_systeme is
    // filled once, and systeme_lu records that it has been filled.
    std::string mode = "dark";
    std::string theme = "blue";
    bool sombre = true;
    bool applique = false;  // the sheet in force is that of `sombre`
    QColor fenetre_systeme;
    bool systeme_lu = false;
};

Etat& etat() {
    // A function-local static, built on first use and shared by every function here.
    static Etat e;
    return e;
}

// After QApplication::setPalette the application palette returns this code's own colour, so the
// platform's colour is read once and cached. It must be read before the first application to be
// the platform's.
QColor couleur_systeme() {
    Etat& e = etat();
    if (!e.systeme_lu) {
        e.fenetre_systeme = QGuiApplication::palette().color(QPalette::Window);
        e.systeme_lu = true;
    }
    return e.fenetre_systeme;
}

QPalette palette(bool sombre) {
    using namespace couleurs;
    // v picks the member of a pair for the current mode; each role below takes one pair. Disabled
    // text in both modes falls back to the same grey.
    auto v = [sombre](const Paire& x) { return x.pour(sombre); };
    QPalette p;
    p.setColor(QPalette::Window, v(FENETRE));
    p.setColor(QPalette::WindowText, v(TEXTE));
    p.setColor(QPalette::Base, v(CHAMP));
    p.setColor(QPalette::AlternateBase, v(CADRE));
    p.setColor(QPalette::Text, v(TEXTE));
    p.setColor(QPalette::Button, v(PANNEAU));
    p.setColor(QPalette::ButtonText, v(TEXTE));
    p.setColor(QPalette::ToolTipBase, v(PANNEAU));
    p.setColor(QPalette::ToolTipText, v(TEXTE));
    p.setColor(QPalette::Highlight, v(SELECTION));
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::PlaceholderText,
               sombre ? QColor(0x8a, 0x8a, 0x8a) : QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::BrightText, v(TEXTE_DANGER));
    p.setColor(QPalette::Light, v(CHAMP).lighter(120));
    p.setColor(QPalette::Midlight, v(PANNEAU).lighter(110));
    p.setColor(QPalette::Mid, v(BORDURE_CHAMP));
    p.setColor(QPalette::Dark, v(BORDURE_CHAMP).darker(130));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // lighter(100) returns the colour unchanged, so links only brighten in dark mode.
    p.setColor(QPalette::Link, v(BOUTON).lighter(sombre ? 150 : 100));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return p;
}

void appliquer() {
    Etat& e = etat();
    bool sombre;
    if (e.mode == "dark")
        sombre = true;
    else if (e.mode == "light")
        sombre = false;
    else
        sombre = couleur_systeme().lightness() < 128;
    // Without an application, or with the same mode already in force, only the flag is recorded. A
    // mode chosen before QApplication exists therefore takes effect in preparer_application, which
    // clears applique.
    if (!qApp || (e.applique && sombre == e.sombre)) {
        e.sombre = sombre;
        return;
    }
    e.sombre = sombre;
    e.applique = true;
    QApplication::setPalette(palette(sombre));
    // A new application sheet polishes every widget again, in every open window.
    qApp->setStyleSheet(feuille_application(sombre));
    // Qt hands the new palette to top-level windows through posted events: deliver it
    // now so that every open window has changed when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

}  // namespace

QString feuille_application(bool sombre) {
    using namespace couleurs;
    // h gives a pair's colour for the mode as #rrggbb text, and sur gives, in the same form, the
    // text colour texte_sur picks for that pair on that background.
    auto h = [sombre](const Paire& p) { return p.pour(sombre).name(QColor::HexRgb); };
    auto sur = [sombre](const Paire& p) { return texte_sur(p.pour(sombre)).name(QColor::HexRgb); };
    QString f;
    // Frames.
    f += QStringLiteral(
             "QFrame[role=\"cadre\"] { background: %1; border-radius: 8px; }"
             "QFrame[role=\"barre\"] { background: %1; border-radius: 0; }"
             "QFrame[role=\"panneau\"] { background: %2; border-radius: 8px; }"
             "QFrame[role=\"fenetre\"] { background: %3; border-radius: 8px; }"
             "QScrollArea { background: transparent; border: none; }")
             .arg(h(CADRE), h(PANNEAU), h(FENETRE));
    // Labels.
    f += QStringLiteral(
             "QLabel { background: transparent; }"
             "QLabel[role=\"discret\"] { color: %1; }"
             "QLabel[role=\"danger\"] { color: %2; }"
             "QLabel[role=\"alerte\"] { color: %3; }"
             "QLabel[role=\"succes\"] { color: %4; }"
             "QLabel[role=\"chiffre_succes\"] { color: %5; }"
             "QLabel[role=\"chiffre_danger\"] { color: %6; }")
             .arg(h(TEXTE_DISCRET), h(TEXTE_DANGER), h(TEXTE_ALERTE), h(TEXTE_SUCCES),
                  h(CHIFFRE_SUCCES), h(CHIFFRE_DANGER));
    // Entries.
    f += QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 2px solid %3;"
             " border-radius: 6px; padding: 0 8px; lineedit-password-character: 8226; }"
             "QLineEdit:focus { border-color: %4; }")
             .arg(h(CHAMP), h(TEXTE), h(BORDURE_CHAMP), h(FOCUS));
    // Buttons with a role; a button without one (in a message box) keeps the style's look.
    f += QStringLiteral(
             "QPushButton[role] { background: %1; color: %2; border: none;"
             " border-radius: 6px; padding: 0 12px; }"
             "QPushButton[role]:hover, QPushButton[role]:pressed { background: %3; }"
             "QPushButton[role]:disabled { color: #9a9a9a; }"
             "QPushButton[role]:focus { border: 2px solid %4; padding: 0 10px; }")
             .arg(h(BOUTON), h(TEXTE_BOUTON), h(BOUTON_SURVOL), h(FOCUS));
    // Each of these button roles gets its own background, its hover colour and a text colour
    // derived from the background by sur.
    struct Role {
        const char* nom;
        const Paire& fond;
        const Paire& survol;
    };
    for (const Role& r :
         {Role{"danger", DANGER, DANGER_SURVOL}, Role{"succes", SUCCES, SUCCES_SURVOL},
          Role{"neutre", NEUTRE, NEUTRE_SURVOL}}) {
        f += QStringLiteral(
                 "QPushButton[role=\"%1\"] { background: %2; color: %3; }"
                 "QPushButton[role=\"%1\"]:hover, QPushButton[role=\"%1\"]:pressed"
                 " { background: %4; }")
                 .arg(QLatin1String(r.nom), h(r.fond), sur(r.fond), h(r.survol));
    }
    // A section button is highlighted while its courant property is the string "true".
    f += QStringLiteral(
             "QPushButton[role=\"section\"] { text-align: left; }"
             "QPushButton[role=\"section\"][courant=\"true\"] { background: %1;"
             " color: %2; }")
             .arg(h(SECTION_COURANTE), sur(SECTION_COURANTE));
    // Two segments, one checked.
    f += QStringLiteral(
             "QFrame[role=\"segments\"] { background: %1; border-radius: 6px; }"
             "QFrame[role=\"segments\"] QPushButton { background: transparent;"
             " color: %2; border: none; border-radius: 5px; padding: 0 10px; }"
             "QFrame[role=\"segments\"] QPushButton:hover { background: %3; }"
             "QFrame[role=\"segments\"] QPushButton:checked { background: %4;"
             " color: %5; }"
             "QFrame[role=\"segments\"] QPushButton:focus { border: 2px solid %6; }")
             .arg(h(PANNEAU), h(TEXTE), h(CADRE), h(BOUTON), h(TEXTE_BOUTON), h(FOCUS));
    // Option menus. No min-height anywhere in this sheet: Qt would take it for the widget's
    // least height, over the heights the screens set.
    f += QStringLiteral(
             "QComboBox { background: %1; color: %2; border: 2px solid %1;"
             " border-radius: 6px; padding: 0 10px; }"
             "QComboBox:hover { background: %3; border-color: %3; }"
             "QComboBox:focus { border-color: %4; }"
             "QComboBox QAbstractItemView { background: %5; color: %6;"
             " selection-background-color: %7; selection-color: #ffffff; }")
             .arg(h(BOUTON), h(TEXTE_BOUTON), h(BOUTON_SURVOL), h(FOCUS), h(PANNEAU), h(TEXTE),
                  h(SELECTION));
    // Tables and tabs show where the keyboard is.
    f += QStringLiteral(
             "QTreeView { border: 2px solid %1; }"
             "QTreeView:focus { border-color: %2; }"
             "QTabBar::tab:focus { color: %2; }")
             .arg(h(BORDURE_CHAMP), h(FOCUS));
    return f;
}

void preparer_application() {
    // Numbers printed and parsed through the C library use a dot as the decimal point, whatever
    // the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    couleur_systeme();  // before our palette replaces the platform's
    // Fusion draws the same on every platform and follows the palette set in appliquer.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont police = QApplication::font();
    police.setPixelSize(13);
    QApplication::setFont(police);
    // Clearing the flag makes appliquer push the palette and the sheet even when the mode matches
    // the one last recorded.
    etat().applique = false;
    appliquer();
    activer_les_fenetres_montrees();
}

void set_appearance_mode(const std::string& mode) {
    // Any value other than dark or light becomes system.
    etat().mode = (mode == "dark" || mode == "light") ? mode : "system";
    appliquer();
}

std::string appearance_mode() {
    return etat().mode;
}

bool mode_sombre() {
    return etat().sombre;
}

void set_default_color_theme(const std::string& nom) {
    (void)nom;  // one theme exists; an unknown name keeps it
    etat().theme = "blue";
    appliquer();
}

std::string color_theme() {
    return etat().theme;
}

void set_role(QWidget* w, const char* role) {
    // A null or empty role removes the property, so no role selector matches the widget any more.
    // Qt does not re-evaluate style sheet selectors when a dynamic property changes, so the widget
    // is unpolished, polished again and repainted.
    w->setProperty("role", role && *role ? QVariant(QString::fromLatin1(role)) : QVariant());
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

namespace essais {
// Sets the system window colour as though it had been read from the platform, so the system mode
// can be exercised; appliquer then applies it at once.
void fixer_fenetre_systeme(const QColor& c) {
    etat().fenetre_systeme = c;
    etat().systeme_lu = true;
    appliquer();
}
}  // namespace essais

}  // namespace ui::toolkit
