/*
 * Lists goods receptions in a table, filtered by supplier and by a typed period, with a label
 * adding up the validated ones, and opens each reception in a ReceptionDialog to create or edit
 * it. The table is only filled by charger: it reads the filters, queries the receptions, refills
 * the model, restores the selection and rewrites the totals. The constructor calls charger last,
 * and so do each filter control, a child dialog's change signal and a draft deletion. The supplier
 * list is read once at construction, and the filter combo's entries follow its order after a
 * leading "every supplier" entry.
 */
#include "ui/receptions_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "ui/reception_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

ModeleReceptions::ModeleReceptions(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("N°"), 60, Qt::AlignRight},
                           {QStringLiteral("Date"), 130, Qt::AlignHCenter},
                           {QStringLiteral("Fournisseur"), 180, Qt::AlignLeft},
                           {QStringLiteral("Facture"), 120, Qt::AlignLeft},
                           {QStringLiteral("Statut"), 90, Qt::AlignHCenter},
                           {QStringLiteral("Articles"), 80, Qt::AlignRight},
                           {QStringLiteral("Total"), 120, Qt::AlignRight}}) {}

// The date falls back to the creation date when no validation date is set. A missing supplier
// reads as a dash and a missing invoice reference as an empty cell.
QString ModeleReceptions::texte(const receptions::Reception& r, int colonne) const {
    switch (colonne) {
        case Numero:
            return QString::number(r.id);
        case Date:
            return qs(ticket::date_fr(r.valide_le ? r.valide_le : r.cree_le));
        case Fournisseur:
            return qs(r.fournisseur.value_or("—"));
        case Facture:
            return qs(r.reference_facture.value_or(""));
        case Statut:
            return qs(r.statut);
        case Articles:
            return QString::number(r.articles);
        case Total:
            return qs(config::format_nombre(r.total));
    }
    return {};
}

ReceptionsDialog::ReceptionsDialog(QWidget* parent, const auth::Utilisateur& user)
    : QDialog(parent), m_user(user) {
    setObjectName("dialogue_receptions");
    setWindowTitle(QStringLiteral("Réceptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // Loaded once: the combo built below and the index arithmetic in charger both rely on this
    // vector keeping this order for the dialog's life.
    m_fournisseurs = receptions::lister_fournisseurs();

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, QStringLiteral("Réceptions de marchandises"), 18, true), {},
            Placement::gauche);

    auto* filtres = cadre(c);
    auto* rang = rangee(filtres);
    m_filtre = new QComboBox(filtres);
    m_filtre->setObjectName("filtre_fournisseur");
    // Entry 0 stands for no filter, so entry k is supplier m_fournisseurs[k - 1].
    m_filtre->addItem(QStringLiteral("Tous les fournisseurs"));
    for (const auto& f : m_fournisseurs)
        m_filtre->addItem(qs(f.nom));
    rang->addWidget(m_filtre, 1);
    rang->addSpacing(12);
    auto* du = libelle(filtres, QStringLiteral("&Du"));
    m_du = entree(filtres, QStringLiteral("JJ/MM/AAAA"));
    m_du->setObjectName("entree_du");
    du->setBuddy(m_du);
    auto* au = libelle(filtres, QStringLiteral("&au"));
    m_au = entree(filtres, QStringLiteral("JJ/MM/AAAA"));
    m_au->setObjectName("entree_au");
    au->setBuddy(m_au);
    for (QWidget* w : std::initializer_list<QWidget*>{du, m_du, au, m_au}) {
        rang->addWidget(w);
        rang->addSpacing(6);
    }
    auto* filtrer = bouton(filtres, QStringLiteral("Filtrer"), "neutre");
    filtrer->setObjectName("bouton_filtrer");
    rang->addWidget(filtrer);
    empiler(contenu, filtres, vertical(10, 0), Placement::remplir);

    m_modele = new ModeleReceptions(this);
    m_table = new VueTable(c, m_modele);
    m_table->setObjectName("table_receptions");
    m_table->lignes_visibles(12);
    m_table->colonne_extensible(ModeleReceptions::Fournisseur);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    empiler(contenu, m_table, vertical(10, 0), Placement::remplir, 1);

    m_totaux = libelle(c, {}, 13, true);
    m_totaux->setObjectName("label_totaux");
    m_totaux->setWordWrap(true);
    empiler(contenu, m_totaux, vertical(8, 0), Placement::remplir);

    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    auto* nouvelle = bouton(boutons, QStringLiteral("＋ Nouvelle réception  (Ctrl+N)"));
    nouvelle->setObjectName("bouton_nouvelle");
    auto* ouvrir = bouton(boutons, QStringLiteral("Ouvrir  (Entrée)"), "neutre");
    ouvrir->setObjectName("bouton_ouvrir");
    auto* supprimer = bouton(boutons, QStringLiteral("Supprimer le brouillon  (Suppr)"), "danger");
    supprimer->setObjectName("bouton_supprimer");
    auto* fermer = bouton(boutons, QStringLiteral("Fermer"), "neutre");
    fermer->setObjectName("bouton_fermer");
    for (QPushButton* b : {nouvelle, ouvrir, supprimer}) {
        ligne->addWidget(b);
        ligne->addSpacing(8);
    }
    ligne->addStretch(1);
    ligne->addWidget(fermer);
    empiler(contenu, boutons, vertical(12, 0), Placement::remplir);

    connect(filtrer, &QPushButton::clicked, this, protege(this, [this] { charger(); }));
    for (QLineEdit* e : {m_du, m_au})
        connect(e, &QLineEdit::returnPressed, this, protege(this, [this] { charger(); }));
    connect(m_filtre, qOverload<int>(&QComboBox::activated), this,
            protege(this, [this] { charger(); }));
    connect(nouvelle, &QPushButton::clicked, this, protege(this, [this] { this->nouvelle(); }));
    connect(ouvrir, &QPushButton::clicked, this, protege(this, [this] { this->ouvrir(); }));
    connect(supprimer, &QPushButton::clicked, this, protege(this, [this] { this->supprimer(); }));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires on Enter or a double click on a row, so both open the reception like the
    // Open button.
    connect(m_table, &QAbstractItemView::activated, this,
            protege(this, [this] { this->ouvrir(); }));
    auto* n = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(n, &QShortcut::activated, this, protege(this, [this] { this->nouvelle(); }));
    // As a WidgetShortcut, Delete only fires while the table has focus, so pressing it in a date
    // field edits text and deletes no draft.
    auto* suppr =
        new QShortcut(QKeySequence(Qt::Key_Delete), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(suppr, &QShortcut::activated, this, protege(this, [this] { this->supprimer(); }));

    // Loaded before sizing and focusing, so the first row can already be current when the table
    // takes focus.
    charger();
    resize(900, 560);
    m_table->setFocus();
}

// Both dates are parsed before anything is queried: an unreadable date shows its error and leaves
// the table and totals as they were.
void ReceptionsDialog::charger() {
    std::string du, au;
    try {
        du = reports::cle_de_date(ss(m_du->text()));
        au = reports::cle_de_date(ss(m_au->text()));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return;
    }
    std::optional<std::int64_t> fournisseur;
    // With the combo on entry 0, i is -1 and no supplier filter applies; on entry 2, the filter is
    // m_fournisseurs[1].id. The upper bound check also guards a combo longer than the vector.
    if (const int i = m_filtre->currentIndex() - 1;
        i >= 0 && i < static_cast<int>(m_fournisseurs.size()))
        fournisseur = m_fournisseurs[static_cast<std::size_t>(i)].id;
    // The selection is kept by id across the reload. If that reception is no longer listed, the
    // first row becomes current instead, if there is one.
    const auto garder = m_table->id_selectionne();
    auto liste = receptions::lister_receptions(receptions::periode(du, au, fournisseur));
    std::int64_t validees = 0, brouillons = 0, unites = 0;
    double montant = 0;
    // Drafts are only counted. Units and amount add up validated receptions alone: two validated
    // receptions of 3 and 5 articles totalling 100 and 200, plus one draft, read 2 receptions, 8
    // articles, 300 at cost, and 1 draft.
    for (const auto& r : liste) {
        if (r.brouillon()) {
            ++brouillons;
            continue;
        }
        ++validees;
        unites += r.articles;
        montant += r.total;
    }
    m_modele->recharger(std::move(liste));
    if (garder)
        m_table->selectionner({*garder});
    if (!m_table->id_selectionne() && m_modele->rowCount() > 0)
        m_table->setCurrentIndex(m_modele->index(0, 0));
    QString texte = QStringLiteral(
                        "Validées : %1 réception(s), %2 article(s), %3 au coût"
                        "    Brouillons : %4")
                        .arg(validees)
                        .arg(unites)
                        .arg(qs(config::format_prix(montant)))
                        .arg(brouillons);
    // Every supplier's share of the period when none is chosen.
    if (!fournisseur && validees > 0)
        for (const receptions::TotalFournisseur& t : receptions::totaux_par_fournisseur(du, au))
            texte += QStringLiteral("\n%1 : %2 réception(s), %3")
                         .arg(qs(t.fournisseur))
                         .arg(t.receptions)
                         .arg(qs(config::format_prix(t.montant)));
    // Without a supplier filter, each supplier's line follows the summary on its own line, which
    // is why the label wraps.
    m_totaux->setText(texte);
}

// The child dialog is parented to this one and opened window-modal without blocking. Its change
// signal reloads this list and is passed on through this dialog's own change, so screens listening
// here reload too.
void ReceptionsDialog::editer(std::optional<std::int64_t> id) {
    auto* d = new ReceptionDialog(this, m_user, id);
    connect(d, &ReceptionDialog::change, this, protege(this, [this] {
                charger();
                emit change();
            }));
    d->open();
}

void ReceptionsDialog::nouvelle() {
    editer(std::nullopt);
}

void ReceptionsDialog::ouvrir() {
    // Enter on the table may reach the dialog too: one reception opens.
    if (auto id = m_table->id_selectionne(); id && isActiveWindow())
        editer(*id);
}

// par_id looks the reception up among the rows loaded, so nothing happens when no row is selected
// or the id is not in the model.
void ReceptionsDialog::supprimer() {
    auto id = m_table->id_selectionne();
    const receptions::Reception* r = id ? m_modele->par_id(*id) : nullptr;
    if (!r)
        return;
    // A validated reception is never deleted from here; the message points to the ways its effect
    // is corrected.
    if (!r->brouillon()) {
        boites::information(this, QStringLiteral("Réception validée"),
                            QStringLiteral("Une réception validée reste dans l'historique ; une "
                                           "erreur se corrige par un inventaire ou un ajustement "
                                           "de coût."));
        return;
    }
    if (!boites::oui_non(this, QStringLiteral("Supprimer le brouillon"),
                         QStringLiteral("Supprimer le brouillon de réception #%1 ?").arg(r->id),
                         true))
        return;
    // The user is handed to the deletion, and the list is reloaded after it so the row and the
    // totals go.
    receptions::supprimer_brouillon(r->id, m_user);
    charger();
}

}  // namespace ui
