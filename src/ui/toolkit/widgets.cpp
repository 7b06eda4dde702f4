/*
 * Builds the widgets the screens repeat, each created with its Qt parent as owner, with the "role"
 * property set at creation so that the application style sheet picks it up. LibelleRetour measures
 * its text again on every setText and switches between natural width and wrapping at a fixed
 * width. ChoixSegmente keeps two checkable buttons in an exclusive group, so exactly one is
 * checked at any time.
 */
#include "ui/toolkit/widgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFontMetrics>

#include "ui/toolkit/disposition.h"
#include "ui/toolkit/theme.h"

namespace ui::toolkit {

void police(QWidget* w, int taille, bool gras) {
    QFont f = w->font();
    // A size of zero or less keeps the current pixel size.
    if (taille > 0)
        f.setPixelSize(taille);
    f.setBold(gras);
    w->setFont(f);
}

QLabel* libelle(QWidget* parent, const QString& texte, int taille, bool gras, const char* role) {
    auto* l = new QLabel(texte, parent);
    if (role)
        l->setProperty("role", QString::fromLatin1(role));  // before anything polishes it
    // With neither a size nor bold asked for, no font is set on the label at all.
    if (taille > 0 || gras)
        police(l, taille, gras);
    return l;
}

LibelleRetour::LibelleRetour(QWidget* parent, int largeur, const QString& texte)
    : QLabel(parent), m_largeur(largeur) {
    setText(texte);
}

void LibelleRetour::setText(const QString& texte) {
    QLabel::setText(texte);
    ajuster();
}

// The widest line decides. With m_largeur 300 and lines measuring 120 and 340 pixels, 340 > 300,
// so the label wraps at a fixed width of 300. If the text fits, the earlier fixed width is lifted
// so that the label takes its own width again.
void LibelleRetour::ajuster() {
    QFontMetrics fm(font());
    int naturelle = 0;
    for (const QString& ligne : text().split('\n'))
        naturelle = std::max(naturelle, fm.horizontalAdvance(ligne));
    if (naturelle <= m_largeur) {
        setWordWrap(false);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setWordWrap(true);
        setFixedWidth(m_largeur);
    }
}

QLineEdit* entree(QWidget* parent, const QString& indication, int hauteur) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(indication);
    e->setFixedHeight(hauteur);
    return e;
}

QPushButton* bouton(QWidget* parent, const QString& texte, const char* role) {
    auto* b = new QPushButton(texte, parent);
    // Neither flag is set, so Enter in a dialog does not press this button.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(28);
    b->setProperty("role", QString::fromLatin1(role));
    return b;
}

QFrame* cadre(QWidget* parent, const char* role) {
    auto* c = new QFrame(parent);
    c->setFrameShape(QFrame::NoFrame);
    if (role)
        c->setProperty("role", QString::fromLatin1(role));
    return c;
}

QScrollArea* zone_defilante(QWidget* parent, QFrame** contenu, const char* role) {
    auto* zone = new QScrollArea(parent);
    zone->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and with the horizontal bar off it never scrolls
    // sideways.
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    *contenu = cadre(nullptr, role);
    zone->setWidget(*contenu);
    // The window shows through where the content is transparent.
    zone->viewport()->setAutoFillBackground(false);
    (*contenu)->setAutoFillBackground(false);
    return zone;
}

QComboBox* menu_options(QWidget* parent, const QStringList& valeurs, const QString& courante) {
    auto* m = new QComboBox(parent);
    m->addItems(valeurs);
    // A current value outside the list is appended so that setCurrentText can select it: with
    // {"vendeur", "admin"} and "gérant", a third item is added.
    if (!valeurs.contains(courante))
        m->addItem(courante);
    m->setCurrentText(courante);
    m->setCursor(Qt::PointingHandCursor);
    m->setMinimumHeight(28);
    return m;
}

void champ(QBoxLayout* pile, QWidget* parent, const QString& texte, QWidget* saisie, int avant,
           int apres, int marge_cotes) {
    auto* l = libelle(parent, texte);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The buddy lets the label's shortcut move focus to the input.
    l->setBuddy(saisie);
    empiler(pile, l, cotes(marge_cotes, marge_cotes, avant, 2), Placement::remplir);
    empiler(pile, saisie, cotes(marge_cotes, marge_cotes, 0, apres), Placement::remplir);
}

ChoixSegmente::ChoixSegmente(QWidget* parent, const QString& premier, const QString& second)
    : QFrame(parent) {
    setProperty("role", QStringLiteral("segments"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(3, 3, 3, 3);
    ligne->setSpacing(2);
    m_groupe = new QButtonGroup(this);
    // Checking one segment unchecks the other.
    m_groupe->setExclusive(true);
    const QString textes[2] = {premier, second};
    for (int i = 0; i < 2; ++i) {
        m_segments[i] = new QPushButton(textes[i], this);
        m_segments[i]->setCheckable(true);
        m_segments[i]->setAutoDefault(false);
        m_segments[i]->setCursor(Qt::PointingHandCursor);
        m_segments[i]->setMinimumHeight(28);
        m_groupe->addButton(m_segments[i], i);
        ligne->addWidget(m_segments[i]);
    }
    // The first segment starts checked, so a choice is always in force.
    m_segments[0]->setChecked(true);
}

QString ChoixSegmente::currentText() const {
    // The first segment's text is returned whenever the second is not checked.
    return m_segments[1]->isChecked() ? m_segments[1]->text() : m_segments[0]->text();
}

void ChoixSegmente::setCurrentText(const QString& texte) {
    for (QPushButton* s : m_segments) {
        // A text matching neither segment changes nothing.
        if (s->text() == texte)
            s->setChecked(true);
    }
}

}  // namespace ui::toolkit
