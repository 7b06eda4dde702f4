/*
 * Edits the category list in a modal dialog. A two-column model is fed by categories::lister(),
 * and each action button is also reachable from a keyboard shortcut. Every action runs inside
 * protege or proteger and calls the matching categories:: function with the dialog's user. It then
 * reloads through charger(), keeping a given row selected, and emits change() so that other
 * screens reload. Merging is split in two: CategoryMergeDialog only reports the chosen target id
 * through its choisie signal, and the editor runs the merge in the slot connected to it.
 */
#include "ui/categories_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QShortcut>

#include "base/erreurs.h"
#include "core/categories.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {
// With Qt::WidgetShortcut the keys fire only while `sur` has focus, so F2 or Suppr typed elsewhere
// in the dialog is not taken. The action is wrapped by protege on `garde`, which is also the
// connection's context.
void raccourci(QWidget* sur, const QKeySequence& touches, QWidget* garde,
               std::function<void()> action) {
    auto* r = new QShortcut(touches, sur, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(r, &QShortcut::activated, garde, protege(garde, std::move(action)));
}
}  // namespace

ModeleCategories::ModeleCategories(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Catégorie"), 260, Qt::AlignLeft},
                           {QStringLiteral("Type"), 120, Qt::AlignHCenter}}) {}

// Any column other than Nom is the Type column. It reads "de base" for a base category and stays
// empty otherwise.
QString ModeleCategories::texte(const categories::Categorie& c, int colonne) const {
    if (colonne == Nom)
        return qs(c.nom);
    return c.base ? QStringLiteral("de base") : QString();
}

CategoriesDialog::CategoriesDialog(QWidget* parent, const auth::Utilisateur& user)
    : QDialog(parent), m_user(user) {
    setObjectName("dialogue_categories");
    setWindowTitle(QStringLiteral("Catégories"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, QStringLiteral("Catégories"), 18, true), {}, Placement::gauche);
    empiler(contenu,
            libelle(c,
                    QStringLiteral("L'ordre de cette liste est celui du formulaire produit et "
                                   "des filtres. Une catégorie de base ne se supprime pas : "
                                   "fusionnez-la dans une autre."),
                    12, false, "discret"),
            vertical(4, 0), Placement::gauche);
    m_modele = new ModeleCategories(this);
    m_table = new VueTable(c, m_modele);
    m_table->setObjectName("table_categories");
    // The table asks for room for twelve rows. Single selection matches choisie(), which acts on
    // one id.
    m_table->lignes_visibles(12);
    m_table->colonne_extensible(ModeleCategories::Nom);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* corps = cadre(c);
    auto* rang = rangee(corps);
    rang->addWidget(m_table, 1);
    rang->addSpacing(12);
    auto* colonne = cadre(corps);
    auto* actions = pile_verticale(colonne);
    // Each button gets its object name, a place in the right-hand column followed by 8 pixels, and
    // its action wrapped by protege. The lambda captures the local column and layout by reference,
    // so it is used only inside this constructor.
    auto ajouter = [&](const char* nom, const QString& texte, const char* role,
                       std::function<void()> action) {
        auto* b = bouton(colonne, texte, role);
        b->setObjectName(QString::fromLatin1(nom));
        actions->addWidget(b);
        actions->addSpacing(8);
        connect(b, &QPushButton::clicked, this, protege(this, std::move(action)));
        return b;
    };
    ajouter("bouton_nouvelle", QStringLiteral("＋ Nouvelle  (Ctrl+N)"), "primaire",
            [this] { nouvelle(); });
    ajouter("bouton_renommer", QStringLiteral("Renommer…  (F2)"), "neutre", [this] { renommer(); });
    ajouter("bouton_monter", QStringLiteral("▲ Monter  (Ctrl+Haut)"), "neutre",
            [this] { deplacer(-1); });
    ajouter("bouton_descendre", QStringLiteral("▼ Descendre  (Ctrl+Bas)"), "neutre",
            [this] { deplacer(1); });
    ajouter("bouton_fusionner", QStringLiteral("Fusionner dans…"), "neutre",
            [this] { fusionner(); });
    ajouter("bouton_supprimer", QStringLiteral("Supprimer  (Suppr)"), "danger",
            [this] { supprimer(); });
    actions->addStretch(1);
    auto* fermer = bouton(colonne, QStringLiteral("Fermer"), "neutre");
    fermer->setObjectName("bouton_fermer");
    actions->addWidget(fermer);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    rang->addWidget(colonne);
    empiler(contenu, corps, vertical(10, 0), Placement::remplir, 1);

    // Ctrl+N keeps the default window context, so it works from anywhere in the dialog. The
    // shortcuts below need the table to have focus.
    auto* n = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(n, &QShortcut::activated, this, protege(this, [this] { nouvelle(); }));
    raccourci(m_table, QKeySequence(Qt::Key_F2), this, [this] { renommer(); });
    raccourci(m_table, QKeySequence(Qt::CTRL | Qt::Key_Up), this, [this] { deplacer(-1); });
    raccourci(m_table, QKeySequence(Qt::CTRL | Qt::Key_Down), this, [this] { deplacer(1); });
    raccourci(m_table, QKeySequence(Qt::Key_Delete), this, [this] { supprimer(); });
    // charger() runs once the table exists. It selects the first row when nothing is selected, so
    // the buttons have a target as soon as the dialog opens.
    charger();
    resize(620, 480);
    m_table->setFocus();
}

// Without an id, the current selection is the one kept; callers pass the id of a created, renamed,
// moved or merge-target category instead. If that id is no longer listed, the first row is
// selected, when there is one.
void CategoriesDialog::charger(std::optional<std::int64_t> garder) {
    if (!garder)
        garder = m_table->id_selectionne();
    m_modele->recharger(categories::lister());
    if (garder)
        m_table->selectionner({*garder});
    if (!m_table->id_selectionne() && m_modele->rowCount() > 0)
        m_table->setCurrentIndex(m_modele->index(0, 0));
}

// Returns a pointer into the model's rows, valid only until the next reload. Callers therefore
// copy what they need after a reload: the id in renommer, the whole category in fusionner and
// supprimer. A null result has already asked the user to select a row.
const categories::Categorie* CategoriesDialog::choisie() {
    auto id = m_table->id_selectionne();
    const categories::Categorie* c = id ? m_modele->par_id(*id) : nullptr;
    if (!c)
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez d'abord une catégorie."));
    return c;
}

void CategoriesDialog::nouvelle() {
    // A null optional means the input box was cancelled, and nothing is created.
    auto nom = boites::saisie(this, QStringLiteral("Nouvelle catégorie"),
                              QStringLiteral("Nom de la nouvelle catégorie :"));
    if (!nom)
        return;
    try {
        // The result of creer goes to charger as the row to keep selected.
        charger(categories::creer(ss(*nom), m_user));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
    }
    emit change();
}

void CategoriesDialog::renommer() {
    const categories::Categorie* c = choisie();
    if (!c)
        return;
    // The id is kept by value because `c` points into the model's rows; charger(id) below selects
    // the renamed row again.
    const std::int64_t id = c->id;
    auto nom = boites::saisie(this, QStringLiteral("Renommer la catégorie"),
                              QStringLiteral("Nouveau nom de « %1 » :").arg(qs(c->nom)));
    if (!nom)
        return;
    try {
        categories::renommer(id, ss(*nom), m_user);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return;
    }
    charger(id);
    emit change();
}

void CategoriesDialog::deplacer(int sens) {
    auto id = m_table->id_selectionne();
    if (!id)
        return;
    // Nothing catches here: a refusal leaves through the protege wrapper of the button or
    // shortcut, and nothing is reloaded. A sens of -1 comes from Monter and +1 from Descendre.
    categories::deplacer(*id, sens, m_user);
    charger(*id);
    emit change();
}

void CategoriesDialog::fusionner() {
    const categories::Categorie* c = choisie();
    if (!c)
        return;
    // Copied by value because the slot below runs later, when the merge dialog answers, and the
    // model's rows may have been reloaded by then.
    const categories::Categorie source = *c;
    auto* d = new CategoryMergeDialog(this, source);
    // The slot receives only the target id. proteger wraps the body because it runs from a signal
    // and not from a wrapped button. Afterwards the target is selected and change() is emitted,
    // whether the merge succeeded or was refused.
    connect(d, &CategoryMergeDialog::choisie, this, [this, source](std::int64_t cible) {
        proteger(this, [&] {
            try {
                const std::int64_t n = categories::fusionner(source.id, cible, m_user);
                boites::information(
                    this, QStringLiteral("Catégories fusionnées"),
                    QStringLiteral("« %1 » est fusionnée : %2 produit(s) déplacé(s).")
                        .arg(qs(source.nom))
                        .arg(n));
            } catch (const ErreurMetier& e) {
                boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
            }
            charger(cible);
            emit change();
        });
    });
    // open() shows the merge dialog and returns at once. The merge itself happens in the slot when
    // choisie is emitted.
    d->open();
}

void CategoriesDialog::supprimer() {
    const categories::Categorie* c = choisie();
    if (!c)
        return;
    // Copied so that the name and id stay usable across the confirmation box.
    const categories::Categorie cat = *c;
    if (!boites::oui_non(this, QStringLiteral("Supprimer la catégorie"),
                         QStringLiteral("Supprimer la catégorie « %1 » ?").arg(qs(cat.nom)), true))
        return;
    try {
        categories::supprimer(cat.id, m_user);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Suppression impossible"), qs(e.what()));
        return;
    }
    // No id is passed, so charger() tries the current selection, which is the deleted row. It is
    // gone, so the first row is selected instead.
    charger();
    emit change();
}

CategoryMergeDialog::CategoryMergeDialog(QWidget* parent, const categories::Categorie& source)
    : QDialog(parent) {
    setObjectName("dialogue_fusion");
    setWindowTitle(QStringLiteral("Fusionner « %1 »").arg(qs(source.nom)));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // The source is left out, so a category cannot be merged into itself. The targets keep the
    // order given by lister().
    for (const auto& c : categories::lister())
        if (c.id != source.id)
            m_cibles.push_back(c);
    auto* pile = pile_verticale(this);
    auto* c = cadre(this, "fenetre");
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    QStringList noms;
    for (const auto& cible : m_cibles)
        noms << qs(cible.nom);
    // With no other category the combo is empty, and confirmer() then does nothing.
    m_choix = menu_options(c, noms, noms.isEmpty() ? QString() : noms.front());
    m_choix->setObjectName("choix_cible");
    champ(contenu, c,
          QStringLiteral("Les produits de « %1 » iront dans &la catégorie :").arg(qs(source.nom)),
          m_choix, 0, 0);
    empiler(contenu,
            libelle(c, QStringLiteral("« %1 » disparaîtra ensuite.").arg(qs(source.nom)), 12, false,
                    "discret"),
            vertical(6, 0), Placement::gauche);
    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    ligne->addStretch(1);
    auto* ok = bouton(boutons, QStringLiteral("Fusionner"));
    ok->setObjectName("bouton_fusionner");
    ok->setDefault(true);
    auto* annuler = bouton(boutons, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    ligne->addWidget(ok);
    ligne->addSpacing(8);
    ligne->addWidget(annuler);
    empiler(contenu, boutons, vertical(16, 0), Placement::remplir);
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { confirmer(); }));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    m_choix->setFocus();
}

void CategoryMergeDialog::confirmer() {
    const int i = m_choix->currentIndex();
    // An index of -1 means the combo is empty. The upper bound keeps the lookup inside m_cibles.
    if (i < 0 || i >= static_cast<int>(m_cibles.size()))
        return;
    const std::int64_t cible = m_cibles[static_cast<std::size_t>(i)].id;
    // accept() comes before the signal, so this dialog is closed before the editor runs the merge
    // and shows its message boxes.
    accept();
    emit choisie(cible);
}

}  // namespace ui
