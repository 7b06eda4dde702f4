/*
 * Builds the figure cards: a frame that stacks a grey title over a LibelleAjuste value. The
 * label's preferred size always comes from its nominal size m_taille, while the font it draws with
 * is refitted by ajuster() whenever its text, width, font or style changes. Fitting lowers the
 * pixel size one step at a time until the text fits.
 */
#include "ui/carte_chiffre.h"

#include <QEvent>
#include <QFontMetrics>
#include <QVBoxLayout>

#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {
// Floor of the shrinking loop: text that still overflows at this size is drawn at it anyway.
constexpr int TAILLE_MIN = 10;
}

LibelleAjuste::LibelleAjuste(QWidget* parent, const QString& texte, int taille)
    : QLabel(texte, parent), m_taille(taille) {
    police(this, taille, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LibelleAjuste::setText(const QString& texte) {
    QLabel::setText(texte);
    ajuster();
}

QSize LibelleAjuste::sizeHint() const {
    QFont f = font();
    f.setPixelSize(m_taille);
    QFontMetrics fm(f);
    // The 4 pixels of slack are the same as in the test in ajuster(), so a label given exactly
    // this width keeps its nominal size.
    return {fm.horizontalAdvance(text()) + 4, fm.height()};
}

QSize LibelleAjuste::minimumSizeHint() const {
    // A zero minimum width lets layouts squeeze the label, which then shrinks its font; the height
    // stays that of the nominal size, so the card does not jump as the font changes.
    return {0, sizeHint().height()};
}

void LibelleAjuste::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    ajuster();
}

void LibelleAjuste::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        ajuster();
}

void LibelleAjuste::ajuster() {
    QFont f = font();
    int taille = m_taille;
    // Example: nominal 32 px on a label whose text first fits at 27 px; the loop tries 32, 31 and
    // so on, and stops at 27. If nothing fits, it ends at TAILLE_MIN.
    for (; taille > TAILLE_MIN; --taille) {
        f.setPixelSize(taille);
        if (QFontMetrics(f).horizontalAdvance(text()) + 4 <= width())
            break;
    }
    f.setPixelSize(taille);
    // Setting the font sends a FontChange that changeEvent answers with ajuster() again; setting
    // it only when it differs keeps that from repeating.
    if (f != font())
        setFont(f);
}

CarteChiffre::CarteChiffre(QWidget* parent, const FormeCarte& forme, const QString& texte_titre,
                           const QString& texte_valeur, const char* role)
    : QFrame(parent) {
    set_role(this, forme.fond);
    auto* pile = pile_verticale(this);
    pile->setContentsMargins(0, forme.marge_interne, 0, forme.marge_interne);
    auto* titre = libelle(this, texte_titre, 0, false, "discret");
    titre->setObjectName("titre");
    empiler(pile, titre, vertical(forme.espace_titre, 0));
    m_valeur = new LibelleAjuste(this, texte_valeur, forme.taille_valeur);
    m_valeur->setObjectName("valeur");
    m_valeur->setAlignment(Qt::AlignCenter);
    if (role)
        set_role(m_valeur, role);
    empiler(pile, m_valeur, vertical(0, forme.espace_valeur), Placement::remplir);
    // An ignored horizontal policy lets the card take whatever width the layout hands out, however
    // long its value.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

}  // namespace ui
