#include "ui/carte_chiffre.h"

#include <QFontMetrics>

namespace ui {

using namespace toolkit;

namespace {
constexpr int TAILLE_MIN = 10;
}

LibelleAjuste::LibelleAjuste(QWidget* parent, const QString& texte, int taille, bool gras)
    : Libelle(parent, texte, taille, gras), m_taille(taille) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LibelleAjuste::set_texte(const QString& texte) {
    Libelle::set_texte(texte);
    ajuster();
}

QSize LibelleAjuste::sizeHint() const {
    QFont f = font();
    f.setPixelSize(m_taille);
    QFontMetrics fm(f);
    return {fm.horizontalAdvance(text()) + 4, fm.height()};
}

QSize LibelleAjuste::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void LibelleAjuste::resizeEvent(QResizeEvent* e) {
    Libelle::resizeEvent(e);
    ajuster();
}

void LibelleAjuste::ajuster() {
    QFont f = font();
    int taille = m_taille;
    for (; taille > TAILLE_MIN; --taille) {
        f.setPixelSize(taille);
        if (QFontMetrics(f).horizontalAdvance(text()) + 4 <= width())
            break;
    }
    f.setPixelSize(taille);
    if (f != font())
        setFont(f);
}

CarteChiffre::CarteChiffre(QWidget* parent, const FormeCarte& forme, const QString& texte_titre,
                           const QString& texte_valeur, const Couleur& couleur)
    : Cadre(parent, forme.fond) {
    auto* pile = pile_verticale(this);
    pile->setContentsMargins(0, forme.marge_interne, 0, forme.marge_interne);
    titre = (new Libelle(this, texte_titre))->couleur(GRIS_TITRE);
    empiler(pile, titre, vertical(forme.espace_titre, 0));
    valeur = new LibelleAjuste(this, texte_valeur, forme.taille_valeur);
    valeur->setAlignment(Qt::AlignCenter);
    valeur->couleur(couleur);
    empiler(pile, valeur, vertical(0, forme.espace_valeur), Placement::remplir);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

}  // namespace ui
