/*
 * Dialog that lists parked tickets in a five-column table model and lets the cashier resume one,
 * or lets a user whose role is "admin" delete one. The constructor builds the layout and connects
 * the buttons, the Delete shortcut and table activation. It then loads the rows through recharger
 * and gives focus to the table. reprendre accepts the dialog and emits choisi with the selected
 * ticket id. supprimer asks for confirmation, deletes the ticket through attente, reloads the list
 * and closes the dialog once no ticket is left.
 */
#include "ui/attente_dialog.h"

#include <QPushButton>
#include <QShortcut>

#include "base/config.h"
#include "base/horloge.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

// Columns are given in the order of the Colonne enum, each with a header, a width and an
// alignment.
ModeleTickets::ModeleTickets(QObject* parent)
    : ModeleTable(parent, {{"Libellé", 200, Qt::AlignLeft},
                           {"Caissier", 100, Qt::AlignLeft},
                           {"Caisse", 80, Qt::AlignHCenter},
                           {"Attente", 100, Qt::AlignHCenter},
                           {"Total", 100, Qt::AlignRight}}) {}

QString ModeleTickets::texte(const attente::TicketAttente& t, int colonne) const {
    switch (colonne) {
        case Libelle:
            // A ticket with no label is shown by its article count, for example "(sans libellé, 3
            // article(s))".
            return t.libelle.empty()
                       ? QStringLiteral("(sans libellé, %1 article(s))").arg(t.articles)
                       : qs(t.libelle);
        case Caissier:
            // A ticket with no recorded cashier shows a dash.
            return qs(t.vendeur.value_or("—"));
        case Caisse:
            return qs(t.caisse);
        case Age:
            // The age is worked out against the current time whenever the view asks for this text,
            // so it is not frozen at load time.
            return qs(attente::age(t.date, horloge::maintenant_iso()));
        case Total:
            return qs(config::format_prix(t.total));
    }
    // A column number outside the enum yields an empty string.
    return {};
}

ParkedTicketsDialog::ParkedTicketsDialog(QWidget* parent, const auth::Utilisateur& user)
    : QDialog(parent), m_user(user) {
    setObjectName("tickets_en_attente");
    setWindowTitle(QStringLiteral("Tickets en attente"));
    // The dialog frees itself when closed, so callers must not keep its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, QStringLiteral("Reprendre un ticket en attente"), 18, true), {},
            Placement::gauche);
    m_modele = new ModeleTickets(this);
    m_table = new VueTable(c, m_modele);
    m_table->setObjectName("table_tickets");
    m_table->lignes_visibles(8);
    m_table->colonne_extensible(ModeleTickets::Libelle);
    empiler(contenu, m_table, vertical(10, 0), Placement::remplir, true);

    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    QPushButton* supprimer = nullptr;
    // The Delete button and the Delete shortcut are created only for the "admin" role; for other
    // users nothing is connected to supprimer here.
    if (m_user.role == "admin") {
        supprimer = bouton(boutons, QStringLiteral("Supprimer  (Suppr)"), "danger");
        supprimer->setObjectName("bouton_supprimer_ticket");
        ligne->addWidget(supprimer);
        // With Qt::WidgetShortcut the Delete key works only while the table has focus.
        auto* suppr = new QShortcut(QKeySequence(Qt::Key_Delete), m_table, nullptr, nullptr,
                                    Qt::WidgetShortcut);
        connect(suppr, &QShortcut::activated, this, protege(this, [this] { this->supprimer(); }));
        connect(supprimer, &QPushButton::clicked, this,
                protege(this, [this] { this->supprimer(); }));
    }
    ligne->addStretch(1);
    auto* annuler = bouton(boutons, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    auto* ok = bouton(boutons, QStringLiteral("Reprendre  (Entrée)"), "succes");
    ok->setObjectName("bouton_reprendre");
    // As the default button, Enter anywhere in the dialog presses it.
    ok->setDefault(true);
    ligne->addWidget(annuler);
    ligne->addSpacing(8);
    ligne->addWidget(ok);
    empiler(contenu, boutons, vertical(12, 0), Placement::remplir);

    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { reprendre(); }));
    // Activation (Enter or a double click on a row) also resumes, so one Enter can reach reprendre
    // twice; reprendre guards against this.
    connect(m_table, &QAbstractItemView::activated, this, protege(this, [this] { reprendre(); }));
    recharger();
    // The width is fixed at 640; the height comes from the layout once the rows are loaded.
    resize(640, sizeHint().height());
    m_table->setFocus();
}

void ParkedTicketsDialog::recharger() {
    m_modele->recharger(attente::lister_tickets());
    // The first row becomes current only when nothing is selected yet, so an existing selection is
    // kept across reloads.
    if (m_modele->rowCount() > 0 && !m_table->id_selectionne())
        m_table->setCurrentIndex(m_modele->index(0, 0));
}

void ParkedTicketsDialog::reprendre() {
    // Enter on the table both activates the row and reaches the default button: once.
    std::optional<std::int64_t> id = m_table->id_selectionne();
    // accept hides the dialog, so a second call from the same Enter finds it invisible and does
    // nothing.
    if (!id || !isVisible())
        return;
    // The dialog is accepted before choisi is emitted, so receivers run with it already hidden.
    accept();
    emit choisi(*id);
}

void ParkedTicketsDialog::supprimer() {
    std::optional<std::int64_t> id = m_table->id_selectionne();
    // par_id returns null when the id is not in the loaded list; then nothing happens.
    const attente::TicketAttente* t = id ? m_modele->par_id(*id) : nullptr;
    if (!t)
        return;
    if (!boites::oui_non(
            this, QStringLiteral("Supprimer le ticket"),
            QStringLiteral("Supprimer le ticket en attente « %1 » (%2) ?")
                .arg(m_modele->index(m_table->currentIndex().row(), 0).data().toString(),
                     qs(config::format_prix(t->total))),
            true))
        return;
    // The current user is passed along with the ticket id.
    attente::supprimer_ticket(*id, m_user);
    recharger();
    // Deleting the last ticket closes the dialog as cancelled, since nothing is left to resume.
    if (m_modele->rowCount() == 0)
        reject();
}

}  // namespace ui
