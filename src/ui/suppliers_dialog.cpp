/*
 * Backs the suppliers list and its one-supplier form. SuppliersDialog fills a ModeleFournisseurs
 * table from receptions::lister_fournisseurs, opens a SupplierDialog to create or edit a supplier,
 * and deletes one after a yes/no question. SupplierDialog works on its own copy of the supplier,
 * writes the fields back, calls receptions::enregistrer_fournisseur and emits enregistre with the
 * returned id. The list then reloads and selects that row. Every button, shortcut and row
 * activation runs through protege, so an exception shows in an error box instead of unwinding
 * through Qt.
 */
#include "ui/suppliers_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "base/erreurs.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

ModeleFournisseurs::ModeleFournisseurs(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Nom"), 200, Qt::AlignLeft},
                           {QStringLiteral("Téléphone"), 130, Qt::AlignLeft},
                           {QStringLiteral("Note"), 260, Qt::AlignLeft}}) {}

// A missing phone or note shows as an empty cell; a column outside the enum gives an empty string.
QString ModeleFournisseurs::texte(const receptions::Fournisseur& f, int colonne) const {
    switch (colonne) {
        case Nom:
            return qs(f.nom);
        case Telephone:
            return qs(f.telephone.value_or(""));
        case Note:
            return qs(f.note.value_or(""));
    }
    return {};
}

SuppliersDialog::SuppliersDialog(QWidget* parent, const auth::Utilisateur& user)
    : QDialog(parent), m_user(user) {
    setObjectName("dialogue_fournisseurs");
    setWindowTitle(QStringLiteral("Fournisseurs"));
    // The dialog frees itself once closed, so whoever opened it must not use the pointer after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, QStringLiteral("Fournisseurs"), 18, true), {}, Placement::gauche);
    m_modele = new ModeleFournisseurs(this);
    m_table = new VueTable(c, m_modele);
    m_table->setObjectName("table_fournisseurs");
    m_table->lignes_visibles(10);
    m_table->colonne_extensible(ModeleFournisseurs::Note);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    empiler(contenu, m_table, vertical(10, 0), Placement::remplir, 1);

    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    auto* nouveau = bouton(boutons, QStringLiteral("＋ Nouveau fournisseur  (Ctrl+N)"));
    nouveau->setObjectName("bouton_nouveau");
    auto* modifier = bouton(boutons, QStringLiteral("Modifier  (Entrée)"), "neutre");
    modifier->setObjectName("bouton_modifier");
    auto* supprimer = bouton(boutons, QStringLiteral("Supprimer  (Suppr)"), "danger");
    supprimer->setObjectName("bouton_supprimer");
    auto* fermer = bouton(boutons, QStringLiteral("Fermer"), "neutre");
    fermer->setObjectName("bouton_fermer");
    // The three action buttons sit on the left, 8 pixels apart; the stretch pushes Fermer to the
    // right edge.
    for (QPushButton* b : {nouveau, modifier, supprimer}) {
        ligne->addWidget(b);
        ligne->addSpacing(8);
    }
    ligne->addStretch(1);
    ligne->addWidget(fermer);
    empiler(contenu, boutons, vertical(12, 0), Placement::remplir);

    connect(nouveau, &QPushButton::clicked, this, protege(this, [this] { this->nouveau(); }));
    connect(modifier, &QPushButton::clicked, this, protege(this, [this] { this->modifier(); }));
    connect(supprimer, &QPushButton::clicked, this, protege(this, [this] { this->supprimer(); }));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row opens the same edit as the Modifier button.
    connect(m_table, &QAbstractItemView::activated, this,
            protege(this, [this] { this->modifier(); }));
    auto* n = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(n, &QShortcut::activated, this, protege(this, [this] { this->nouveau(); }));
    // A widget shortcut fires only while the table has focus, so Delete typed in another widget
    // never removes a supplier.
    auto* suppr =
        new QShortcut(QKeySequence(Qt::Key_Delete), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(suppr, &QShortcut::activated, this, protege(this, [this] { this->supprimer(); }));
    charger();
    resize(720, 440);
    m_table->setFocus();
}

// Without an explicit id, the current selection survives the reload. Example: with id 7 selected,
// the table is reloaded and id 7 is selected again. If that id is gone and nothing ends up
// selected, the first row is taken. An empty list leaves nothing selected.
void SuppliersDialog::charger(std::optional<std::int64_t> garder) {
    if (!garder)
        garder = m_table->id_selectionne();
    m_modele->recharger(receptions::lister_fournisseurs());
    if (garder)
        m_table->selectionner({*garder});
    if (!m_table->id_selectionne() && m_modele->rowCount() > 0)
        m_table->setCurrentIndex(m_modele->index(0, 0));
}

void SuppliersDialog::editer(const receptions::Fournisseur& f) {
    auto* d = new SupplierDialog(this, m_user, f);
    // The signal is not wrapped by protege, so the reload goes through proteger itself and a
    // failure shows in a box. The capture by reference is fine because proteger runs the lambda at
    // once.
    connect(d, &SupplierDialog::enregistre, this,
            [this](std::int64_t id) { proteger(this, [&] { charger(id); }); });
    // open() returns at once rather than blocking; the form frees itself when it closes.
    d->open();
}

void SuppliersDialog::nouveau() {
    // A default supplier has id 0, which gives the form its "Nouveau fournisseur" title.
    editer({});
}

void SuppliersDialog::modifier() {
    auto id = m_table->id_selectionne();
    const receptions::Fournisseur* f = id ? m_modele->par_id(*id) : nullptr;
    // Acts only while this dialog is the active window, so no second form is opened while one is
    // already on top.
    if (f && isActiveWindow())
        editer(*f);
}

void SuppliersDialog::supprimer() {
    auto id = m_table->id_selectionne();
    const receptions::Fournisseur* f = id ? m_modele->par_id(*id) : nullptr;
    // With no selection, or an id the model no longer holds, nothing happens.
    if (!f)
        return;
    // The last argument makes Enter answer "Non", so a stray Enter keeps the supplier.
    if (!boites::oui_non(this, QStringLiteral("Supprimer le fournisseur"),
                         QStringLiteral("Supprimer le fournisseur « %1 » ?").arg(qs(f->nom)), true))
        return;
    // Only ErreurMetier gets its own box here; any other exception reaches the protege wrapper of
    // the caller and is shown under "Erreur".
    try {
        receptions::supprimer_fournisseur(f->id, m_user);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Suppression impossible"), qs(e.what()));
        return;
    }
    // charger takes the deleted id as the one to keep; it is no longer in the list, so the first
    // row gets the selection.
    charger();
}

SupplierDialog::SupplierDialog(QWidget* parent, const auth::Utilisateur& user,
                               receptions::Fournisseur f)
    : QDialog(parent), m_user(user), m_fournisseur(std::move(f)) {
    setObjectName("dialogue_fournisseur");
    // A nonzero id means an existing supplier, hence the edit title.
    setWindowTitle(m_fournisseur.id ? QStringLiteral("Modifier le fournisseur")
                                    : QStringLiteral("Nouveau fournisseur"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* pile = pile_verticale(this);
    auto* c = cadre(this, "fenetre");
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* formulaire = pile_verticale(c);
    // Builds one line edit with its object name and starting text, adds it to the form under its
    // label, and returns it for the member.
    auto texte = [&](const char* nom, const QString& titre, const std::string& valeur) {
        auto* e = entree(c);
        e->setObjectName(QString::fromLatin1(nom));
        e->setText(qs(valeur));
        champ(formulaire, c, titre, e, 8, 0);
        return e;
    };
    // The "&" marks the mnemonic letter of each label.
    m_nom = texte("entree_nom", QStringLiteral("&Nom *"), m_fournisseur.nom);
    m_telephone = texte("entree_telephone", QStringLiteral("&Téléphone"),
                        m_fournisseur.telephone.value_or(""));
    m_note = texte("entree_note", QStringLiteral("N&ote"), m_fournisseur.note.value_or(""));

    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    ligne->addStretch(1);
    auto* ok = bouton(boutons, QStringLiteral("Enregistrer"));
    ok->setObjectName("bouton_enregistrer");
    // As the default button, Enregistrer is pressed by Enter in any field.
    ok->setDefault(true);
    auto* annuler = bouton(boutons, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    ligne->addWidget(ok);
    ligne->addSpacing(8);
    ligne->addWidget(annuler);
    empiler(formulaire, boutons, vertical(16, 0), Placement::remplir);
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { enregistrer(); }));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    // The width is fixed at 420 pixels; the height is what the layout asks for.
    resize(420, sizeHint().height());
    m_nom->setFocus();
}

void SupplierDialog::enregistrer() {
    // Starting from the copy keeps the id and any field not on the form.
    receptions::Fournisseur f = m_fournisseur;
    f.nom = ss(m_nom->text());
    f.telephone = ss(m_telephone->text());
    f.note = ss(m_note->text());
    std::int64_t id = 0;
    try {
        id = receptions::enregistrer_fournisseur(f, m_user);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return;
    }
    // The signal goes out before accept(), so the list reloads while the form still exists;
    // accept() then closes it and it deletes itself.
    emit enregistre(id);
    accept();
}

}  // namespace ui
