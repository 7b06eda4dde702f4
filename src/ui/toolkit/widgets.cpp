#include "ui/toolkit/widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/toolkit/actions.h"
#include "ui/toolkit/theme.h"

namespace ui::toolkit {

namespace {

// Setting a style sheet makes Qt polish the widget and lay its window out again: only
// when it changes.
void feuille(QWidget* w, const QString& f) {
    if (w->styleSheet() != f)
        w->setStyleSheet(f);
}

void police(QWidget* w, int taille, bool gras) {
    QFont f = w->font();
    if (taille > 0)
        f.setPixelSize(taille);
    f.setBold(gras);
    w->setFont(f);
}

}  // namespace

// --- Cadre -------------------------------------------------------------------------

Cadre::Cadre(QWidget* parent, Fond fond) : QFrame(parent), m_fond(fond) {
    setFrameShape(QFrame::NoFrame);
    suivre_theme(this, [this] { update(); });
}

Cadre* Cadre::couleur(Couleur c) {
    m_couleur = std::move(c);
    update();
    return this;
}

Cadre* Cadre::coins_carres() {
    m_rayon = 0;
    update();
    return this;
}

Cadre* Cadre::largeur(int px) {
    setFixedWidth(px);
    return this;
}

void Cadre::paintEvent(QPaintEvent*) {
    QColor c;
    const CouleursTheme& t = couleurs_theme();
    if (!m_couleur.vide())
        c = m_couleur.actuelle();
    else if (m_fond == Fond::cadre)
        c = t.cadre.actuelle();
    else if (m_fond == Fond::panneau)
        c = t.panneau.actuelle();
    else if (m_fond == Fond::fenetre)
        c = t.fenetre.actuelle();
    if (!c.isValid() || c.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_rayon > 0);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (m_rayon > 0)
        p.drawRoundedRect(QRectF(rect()), m_rayon, m_rayon);
    else
        p.drawRect(rect());
}

// --- CadreDefilant -----------------------------------------------------------------

CadreDefilant::CadreDefilant(QWidget* parent, Cadre::Fond fond) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contenu = new Cadre(nullptr, fond);
    setWidget(m_contenu);
    // The viewport shows through where the content is transparent.
    viewport()->setAutoFillBackground(false);
    m_contenu->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

// --- Libelle -----------------------------------------------------------------------

Libelle::Libelle(QWidget* parent, const QString& texte, int taille, bool gras)
    : QLabel(texte, parent) {
    police(this, taille, gras);
    suivre_theme(this, [this] { styler(); });
    styler();
}

Libelle* Libelle::couleur(Couleur c) {
    m_couleur = std::move(c);
    styler();
    return this;
}

Libelle* Libelle::retour_ligne(int px) {
    m_retour = px;
    ajuster();
    return this;
}

Libelle* Libelle::alignement(Qt::Alignment a) {
    setAlignment(a);
    return this;
}

void Libelle::set_texte(const QString& texte) {
    setText(texte);
    ajuster();
}

void Libelle::styler() {
    QColor c = m_couleur.vide() ? couleurs_theme().texte.actuelle() : m_couleur.actuelle();
    feuille(this, QStringLiteral("QLabel { color: %1; background: transparent; }").arg(hex(c)));
}

void Libelle::ajuster() {
    if (m_retour <= 0)
        return;
    QFontMetrics fm(font());
    int naturelle = 0;
    for (const QString& ligne : text().split('\n')) {
        naturelle = std::max(naturelle, fm.horizontalAdvance(ligne));
    }
    if (naturelle <= m_retour) {
        setWordWrap(false);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setWordWrap(true);
        setFixedWidth(m_retour);
    }
}

// --- Entree ------------------------------------------------------------------------

Entree::Entree(QWidget* parent, const QString& indication) : QLineEdit(parent) {
    setPlaceholderText(indication);
    setFixedHeight(32);
    suivre_theme(this, [this] { styler(); });
    styler();
}

Entree* Entree::hauteur(int px) {
    setFixedHeight(px);
    return this;
}

Entree* Entree::taille_police(int px) {
    police(this, px, font().bold());
    return this;
}

Entree* Entree::centree() {
    setAlignment(Qt::AlignCenter);
    return this;
}

Entree* Entree::masquee() {
    setEchoMode(QLineEdit::Password);
    return this;
}

void Entree::inserer(int position, const QString& t) {
    QString s = text();
    s.insert(std::clamp(position, 0, static_cast<int>(s.size())), t);
    setText(s);
}

void Entree::styler() {
    const CouleursTheme& t = couleurs_theme();
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 2px solid %3;"
                                 " border-radius: 6px; padding: 0 8px;"
                                 " lineedit-password-character: 8226; }"
                                 "QLineEdit:focus { border-color: %4; }")
                      .arg(hex(t.champ.actuelle()), hex(t.texte.actuelle()),
                           hex(t.bordure_champ.actuelle()), hex(t.bouton.actuelle())));
}

// --- Bouton ------------------------------------------------------------------------

Bouton::Bouton(QWidget* parent, const QString& texte, std::function<void()> action)
    : QPushButton(texte, parent) {
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(28);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            proteger(this, m_action);
    });
    m_action = std::move(action);
    suivre_theme(this, [this] { styler(); });
    styler();
}

Bouton* Bouton::action(std::function<void()> fn) {
    m_action = std::move(fn);
    return this;
}

Bouton* Bouton::couleurs(Couleur fond, Couleur survol) {
    m_fond = std::move(fond);
    m_survol = std::move(survol);
    styler();
    return this;
}

Bouton* Bouton::largeur(int px) {
    setFixedWidth(px);
    return this;
}

Bouton* Bouton::hauteur(int px) {
    setFixedHeight(px);
    return this;
}

Bouton* Bouton::police(int taille, bool gras) {
    toolkit::police(this, taille, gras);
    return this;
}

Bouton* Bouton::texte_a_gauche() {
    m_gauche = true;
    styler();
    return this;
}

Couleur Bouton::fond() const {
    return m_fond.vide() ? couleurs_theme().bouton : m_fond;
}

Couleur Bouton::survol() const {
    return m_survol.vide() ? couleurs_theme().bouton_survol : m_survol;
}

void Bouton::set_fond(Couleur c) {
    m_fond = std::move(c);
    styler();
}

QString Bouton::feuille_base(const QColor& fond, const QColor& survol) const {
    QColor texte = m_fond.vide() ? couleurs_theme().texte_bouton.actuelle() : texte_sur(fond);
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none;"
               " border-radius: 6px; padding: 0 12px; text-align: %4; }"
               "QPushButton:hover { background: %3; }"
               "QPushButton:pressed { background: %3; }"
               "QPushButton:disabled { color: #9a9a9a; }"
               "QPushButton::menu-indicator { subcontrol-origin: padding;"
               " subcontrol-position: right center; right: 4px; }")
        .arg(hex(fond), hex(texte), hex(survol), m_gauche ? "left" : "center");
}

void Bouton::styler() {
    feuille(this, feuille_base(fond().actuelle(), survol().actuelle()));
}

// --- MenuOptions -------------------------------------------------------------------

MenuOptions::MenuOptions(QWidget* parent, const QStringList& valeurs, const QString& courante,
                         std::function<void(const QString&)> action)
    : Bouton(parent, courante), m_valeurs(valeurs), m_action(std::move(action)) {
    m_menu = new QMenu(this);
    for (const QString& v : m_valeurs) {
        m_menu->addAction(v, this, [this, v] { proteger(this, [this, v] { choisir(v); }); });
    }
    setMenu(m_menu);
    set_valeur(courante);
}

void MenuOptions::set_valeur(const QString& v) {
    m_valeur = v;
    setText(v);
}

void MenuOptions::choisir(const QString& v) {
    set_valeur(v);
    if (m_action)
        m_action(v);
}

// --- BoutonSegmente ----------------------------------------------------------------

BoutonSegmente::BoutonSegmente(QWidget* parent, const QString& premier, const QString& second)
    : QFrame(parent) {
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(3, 3, 3, 3);
    ligne->setSpacing(2);
    m_groupe = new QButtonGroup(this);
    m_groupe->setExclusive(true);
    const QString textes[2] = {premier, second};
    for (int i = 0; i < 2; ++i) {
        m_segments[i] = new QPushButton(textes[i], this);
        m_segments[i]->setCheckable(true);
        m_segments[i]->setAutoDefault(false);
        m_segments[i]->setMinimumHeight(28);
        m_segments[i]->setCursor(Qt::PointingHandCursor);
        m_groupe->addButton(m_segments[i], i);
        ligne->addWidget(m_segments[i]);
    }
    m_segments[0]->setChecked(true);
    suivre_theme(this, [this] { styler(); });
    styler();
}

QString BoutonSegmente::valeur() const {
    return m_segments[1]->isChecked() ? m_segments[1]->text() : m_segments[0]->text();
}

void BoutonSegmente::set_valeur(const QString& v) {
    for (QPushButton* s : m_segments) {
        if (s->text() == v)
            s->setChecked(true);
    }
}

void BoutonSegmente::styler() {
    const CouleursTheme& t = couleurs_theme();
    setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 6px; }"
                                 "QPushButton { background: transparent; color: %2; border: none;"
                                 " border-radius: 5px; padding: 0 10px; }"
                                 "QPushButton:hover { background: %3; }"
                                 "QPushButton:checked { background: %4; color: %5; }")
                      .arg(hex(t.panneau.actuelle()), hex(t.texte.actuelle()),
                           hex(t.cadre.actuelle()), hex(t.bouton.actuelle()),
                           hex(t.texte_bouton.actuelle())));
}

// --- VueOnglets --------------------------------------------------------------------

VueOnglets::VueOnglets(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(false);
}

QWidget* VueOnglets::ajouter(const QString& nom) {
    auto* conteneur = new QWidget(this);
    conteneur->setObjectName(nom);
    addTab(conteneur, nom);
    return conteneur;
}

QWidget* VueOnglets::onglet(const QString& nom) const {
    for (int i = 0; i < count(); ++i) {
        if (tabText(i) == nom)
            return widget(i);
    }
    return nullptr;
}

void VueOnglets::set_onglet(const QString& nom) {
    if (QWidget* w = onglet(nom))
        setCurrentWidget(w);
}

}  // namespace ui::toolkit
