#pragma once

#include <QColor>
#include <QString>
#include <string>

class QWidget;

// Appearance: the Fusion style with our own dark and light palettes and one application
// style sheet. Widgets take a semantic role through the dynamic property "role" (for
// buttons "primaire", "danger", "succes", "neutre", "section"; for labels "discret",
// "danger", "alerte", "succes"; for frames "cadre", "panneau", "fenetre", "barre"),
// which that sheet styles.
namespace ui::toolkit {

// To call right after the QApplication is made: numbers back to the C locale (Qt sets
// the user's, and a French one turns decimal points into commas in every C library
// call), the Fusion style, the base font, and the platform's own window colour, which
// "system" reads.
void preparer_application();

// "dark", "light" or "system"; anything else counts as "system". Applied at once to
// every open window.
void set_appearance_mode(const std::string& mode);
std::string appearance_mode();
// True when the mode in force (after "system" is decided) is dark.
bool mode_sombre();

// The colour theme by name; "blue" is the one there is, and an unknown name falls back
// to it.
void set_default_color_theme(const std::string& nom);
std::string color_theme();

// The application's style sheet for a mode.
QString feuille_application(bool sombre);

// Gives `w` a role (empty: none) and polishes it again so that the sheet's rule for the
// new role applies at once.
void set_role(QWidget* w, const char* role);

namespace essais {
// The platform's window colour that "system" decides from (tests set it).
void fixer_fenetre_systeme(const QColor& c);
}  // namespace essais

}  // namespace ui::toolkit
