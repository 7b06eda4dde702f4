/*
 * Wraps a widget in two nested box layouts with no margins or spacing, so that its outer spaces
 * are plain fixed spacings and add up instead of merging. entoure builds a column holding the top
 * space, a row and the bottom space; the row holds the left space, optional stretches, the widget
 * and the right space. empiler and placer only choose the stretch or the alignment that wrapper
 * gets in a stack or a grid cell, and the three layout makers strip a new layout's own margins and
 * spacing.
 */
#include "ui/toolkit/disposition.h"

namespace ui::toolkit {

QLayout* entoure(QWidget* w, Espaces e, Placement p, bool remplir_hauteur) {
    auto* colonne = new QVBoxLayout;
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* ligne = new QHBoxLayout;
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);

    if (e.haut > 0)
        colonne->addSpacing(e.haut);
    if (e.gauche > 0)
        ligne->addSpacing(e.gauche);
    // A stretch before the widget pushes it right; with a stretch on both sides, as for centre, it
    // sits in the middle at its natural width.
    if (p == Placement::centre || p == Placement::droite)
        ligne->addStretch(1);
    ligne->addWidget(w, p == Placement::remplir ? 1 : 0);
    if (p == Placement::centre || p == Placement::gauche)
        ligne->addStretch(1);
    if (e.droite > 0)
        ligne->addSpacing(e.droite);
    colonne->addLayout(ligne, remplir_hauteur ? 1 : 0);
    if (e.bas > 0)
        colonne->addSpacing(e.bas);
    if (remplir_hauteur) {
        w->setSizePolicy(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }
    return colonne;
}

void empiler(QBoxLayout* pile, QWidget* w, Espaces e, Placement p, int etirement) {
    pile->addLayout(entoure(w, e, p, etirement > 0), etirement);
}

void placer(QGridLayout* grille, QWidget* w, int ligne, int colonne, Espaces e, Placement p,
            bool remplir_hauteur, int nb_lignes, int nb_colonnes) {
    QLayout* l = entoure(w, e, p, remplir_hauteur);
    // Without the full height the wrapper is pinned to the top of its cell, so a cell taller than
    // the widget leaves the gap below it.
    if (remplir_hauteur)
        grille->addLayout(l, ligne, colonne, nb_lignes, nb_colonnes);
    else
        grille->addLayout(l, ligne, colonne, nb_lignes, nb_colonnes, Qt::AlignTop);
}

namespace {
template <class L>
L* sans_marges(L* l) {
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}
}  // namespace

QVBoxLayout* pile_verticale(QWidget* w) {
    return sans_marges(new QVBoxLayout(w));
}
QHBoxLayout* rangee(QWidget* w) {
    return sans_marges(new QHBoxLayout(w));
}
QGridLayout* grille(QWidget* w) {
    return sans_marges(new QGridLayout(w));
}

}  // namespace ui::toolkit
