#pragma once

#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

// Placing widgets with outer spaces, as the screens describe them: spaces above, below
// and at each side add up, they never merge.
namespace ui::toolkit {

struct Espaces {
    int gauche = 0;
    int haut = 0;
    int droite = 0;
    int bas = 0;
};
inline Espaces cotes(int g, int d, int h = 0, int b = 0) {
    return {g, h, d, b};
}
inline Espaces vertical(int h, int b) {
    return {0, h, 0, b};
}
inline Espaces partout(int n) {
    return {n, n, n, n};
}

// Across its cell: centred at its natural width, at one side, or stretched.
enum class Placement { centre, gauche, droite, remplir };

// `w` inside a layout that adds the spaces around it and places it across; with
// `remplir_hauteur` it also takes the cell's height.
QLayout* entoure(QWidget* w, Espaces e, Placement p = Placement::remplir,
                 bool remplir_hauteur = false);

// Appends `w` to a vertical stack.
void empiler(QBoxLayout* pile, QWidget* w, Espaces e = {}, Placement p = Placement::centre,
             int etirement = 0);

// Puts `w` in a grid cell.
void placer(QGridLayout* grille, QWidget* w, int ligne, int colonne, Espaces e = {},
            Placement p = Placement::remplir, bool remplir_hauteur = false, int nb_lignes = 1,
            int nb_colonnes = 1);

// A vertical or horizontal layout without margins or spacing of its own.
QVBoxLayout* pile_verticale(QWidget* w);
QHBoxLayout* rangee(QWidget* w);
QGridLayout* grille(QWidget* w);

}  // namespace ui::toolkit
