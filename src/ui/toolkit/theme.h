#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "ui/toolkit/couleurs.h"

// Appearance: the Fusion style with our own dark and light palettes, one colour theme,
// and the widgets that follow a change of mode at once, in every open window.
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

// Colours of the theme, each a light/dark pair.
struct CouleursTheme {
    Couleur fenetre;        // window background
    Couleur cadre;          // frames "in the theme's frame colour"
    Couleur panneau;        // cards and panels inside frames
    Couleur texte;          // default text
    Couleur texte_bouton;   // text on the theme's buttons
    Couleur bouton;         // button background
    Couleur bouton_survol;  // button background under the pointer
    Couleur champ;          // entry background
    Couleur bordure_champ;  // entry border
    Couleur selection;      // selected rows
};
const CouleursTheme& couleurs_theme();

// Calls `fn` after every change of mode or theme, as long as `proprietaire` lives.
void suivre_theme(QObject* proprietaire, std::function<void()> fn);

namespace essais {
// The platform's window colour that "system" decides from (tests set it).
void fixer_fenetre_systeme(const QColor& c);
}  // namespace essais

}  // namespace ui::toolkit
