/*
 * Provides the customer-accounts screen and its two dialogs. ClientsView has two tabs: a client
 * list filtered by search text and a debtors box, with the selected client's ledger below, and an
 * ageing table of debts with their total. Each action reads the selected id and calls a clients::
 * function with the screen's user; recharger() then reloads all three tables. ClientDialog creates
 * or edits a client, and ReglementDialog records a repayment and then prints its receipt in the
 * background. Both dialogs show refusals on an error line inside themselves, while the screen's
 * own actions leave refusals to the protege wrapper.
 */
#include "ui/clients_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "core/ticket.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/travaux.h"

namespace ui {

using namespace toolkit;

namespace {

const QString TITRE = QStringLiteral("Clients");

// A date that parses as a timestamp is shown in French day format, any other text is shown raw,
// and a missing date gives an empty cell.
QString jour(const std::optional<std::string>& iso) {
    if (!iso)
        return {};
    if (auto h = horloge::lire_horodatage(*iso))
        return qs(h->date.fr());
    return qs(*iso);
}

QString prix(double montant) {
    return qs(config::format_prix(montant));
}

// Only the exact role text "admin" counts. It shows the adjustment and activation buttons and
// unlocks the credit ceiling field.
bool est_admin(const auth::Utilisateur& u) {
    return u.role == "admin";
}

// A dialog's frame, title and content stack.
QVBoxLayout* corps(QDialog* d, const QString& titre) {
    // Every dialog built here deletes itself when closed and is modal. Its window title is also
    // its heading.
    d->setWindowTitle(titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    auto* pile = pile_verticale(d);
    auto* c = cadre(d);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, titre, 18, true), {}, Placement::gauche);
    return contenu;
}

// The error line starts hidden; it is shown, with the refusal's text, only after a failed save.
QLabel* ligne_erreur(QWidget* parent, QVBoxLayout* pile) {
    auto* e = libelle(parent, {}, 0, false, "danger");
    e->setObjectName("label_erreur");
    e->setWordWrap(true);
    empiler(pile, e, vertical(8, 0), Placement::remplir);
    e->hide();
    return e;
}

// Annuler and the default action at the right of the dialog's last row.
QPushButton* boutons(QWidget* parent, QVBoxLayout* pile, QDialog* d, const QString& action,
                     const char* nom) {
    auto* rang = new QHBoxLayout;
    auto* annuler = bouton(parent, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    auto* ok = bouton(parent, action);
    ok->setObjectName(nom);
    // setDefault lets Enter trigger the action. Annuler is wired to reject here, while the action
    // button is left for the caller to connect.
    ok->setDefault(true);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    rang->addStretch(1);
    rang->addWidget(annuler);
    rang->addSpacing(8);
    rang->addWidget(ok);
    pile->addSpacing(14);
    pile->addLayout(rang);
    return ok;
}

}  // namespace

// --- models ------------------------------------------------------------------------

ModeleClients::ModeleClients(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Nom"), 220, Qt::AlignLeft},
                           {QStringLiteral("Téléphone"), 140, Qt::AlignLeft},
                           {QStringLiteral("Solde dû"), 120, Qt::AlignRight},
                           {QStringLiteral("Doit depuis"), 110, Qt::AlignHCenter},
                           {QStringLiteral("Plafond"), 110, Qt::AlignRight},
                           {QStringLiteral("État"), 90, Qt::AlignHCenter}}) {}

// A missing phone gives an empty cell. Etat is empty for active clients, so only deactivated ones
// stand out.
QString ModeleClients::texte(const clients::Client& c, int colonne) const {
    switch (colonne) {
        case Nom:
            return qs(c.nom);
        case Telephone:
            return qs(c.telephone.value_or(""));
        case Solde:
            return prix(c.solde);
        case DoitDepuis:
            return jour(c.doit_depuis);
        case Plafond:
            return prix(c.plafond);
        case Etat:
            return c.actif ? QString() : QStringLiteral("Désactivé");
    }
    return {};
}

ModeleEcritures::ModeleEcritures(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Date"), 140, Qt::AlignHCenter},
                           {QStringLiteral("Opération"), 260, Qt::AlignLeft},
                           {QStringLiteral("Montant"), 120, Qt::AlignRight},
                           {QStringLiteral("Par"), 120, Qt::AlignHCenter}}) {}

// The Operation column adds who authorised the entry when that is recorded. In Montant, only
// positive amounts get a "+" prefix; zero and negative amounts are shown as format_prix writes
// them.
QString ModeleEcritures::texte(const clients::Ecriture& e, int colonne) const {
    switch (colonne) {
        case Date:
            return qs(ticket::date_fr(e.date));
        case Operation: {
            QString t = qs(clients::libelle_ecriture(e));
            if (e.autorise_par)
                t += QStringLiteral(" — autorisé par %1").arg(qs(*e.autorise_par));
            return t;
        }
        case Montant:
            return (e.montant > 0 ? QStringLiteral("+") : QString()) + prix(e.montant);
        case Par:
            return qs(e.auteur.value_or(""));
    }
    return {};
}

// The four bracket titles come from clients::TRANCHES. Columns Tranche0 to Tranche3 must therefore
// stay in step with that array's first four entries.
ModeleCreances::ModeleCreances(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Client"), 200, Qt::AlignLeft},
                           {QStringLiteral("Téléphone"), 130, Qt::AlignLeft},
                           {QStringLiteral("Solde dû"), 110, Qt::AlignRight},
                           {qs(clients::TRANCHES[0]), 100, Qt::AlignRight},
                           {qs(clients::TRANCHES[1]), 100, Qt::AlignRight},
                           {qs(clients::TRANCHES[2]), 100, Qt::AlignRight},
                           {qs(clients::TRANCHES[3]), 110, Qt::AlignRight},
                           {QStringLiteral("Doit depuis"), 110, Qt::AlignHCenter}}) {}

QString ModeleCreances::texte(const clients::Creance& c, int colonne) const {
    switch (colonne) {
        case Nom:
            return qs(c.client.nom);
        case Telephone:
            return qs(c.client.telephone.value_or(""));
        case Solde:
            return prix(c.client.solde);
        case Tranche0:
        case Tranche1:
        case Tranche2:
        case Tranche3: {
            // The column is mapped to a bracket index, so Tranche2 reads tranches[2]. An empty
            // bracket shows an empty cell rather than a zero price.
            const double v = c.anciennete.tranches[static_cast<std::size_t>(colonne - Tranche0)];
            return v == 0 ? QString() : prix(v);
        }
        case DoitDepuis:
            return jour(c.anciennete.doit_depuis);
    }
    return {};
}

// --- ClientsView -------------------------------------------------------------------

ClientsView::ClientsView(QWidget* parent, const auth::Utilisateur& user)
    : Vue(parent), m_user(user) {
    setObjectName("vue_clients");
    auto* pile = pile_verticale(this);
    empiler(pile, libelle(this, TITRE, 24, true), vertical(0, 10), Placement::gauche);
    auto* onglets = new QTabWidget(this);
    onglets->setObjectName("onglets");
    pile->addWidget(onglets, 1);

    // The list tab is a two-column grid. The search row spans both columns, the table sits at row
    // 1 column 0 with the buttons beside it, and the ledger sits at row 2 across both columns.
    auto* liste = new QWidget(onglets);
    auto* g = grille(liste);
    g->setColumnStretch(0, 1);
    m_recherche = entree(liste, QStringLiteral("Rechercher par nom ou téléphone…"));
    m_recherche->setObjectName("entree_recherche_clients");
    m_debiteurs = new QCheckBox(QStringLiteral("Débiteurs"), liste);
    m_debiteurs->setObjectName("case_debiteurs");
    auto* haut = new QHBoxLayout;
    haut->addWidget(m_recherche, 1);
    haut->addSpacing(12);
    haut->addWidget(m_debiteurs);
    g->addLayout(haut, 0, 0, 1, 2);

    m_modele = new ModeleClients(this);
    m_table = new VueTable(liste, m_modele);
    m_table->setObjectName("table_clients");
    m_table->colonne_extensible(ModeleClients::Nom);
    placer(g, m_table, 1, 0, vertical(8, 8), Placement::remplir, true);

    auto* actions = new QVBoxLayout;
    // Each button calls a member function through a pointer, inside protege, so a refusal from any
    // action is shown by that wrapper.
    auto ajouter = [&](const QString& texte, const char* nom, const char* role,
                       void (ClientsView::*fn)()) {
        auto* b = bouton(liste, texte, role);
        b->setObjectName(nom);
        connect(b, &QPushButton::clicked, this, protege(this, [this, fn] { (this->*fn)(); }));
        actions->addWidget(b);
        actions->addSpacing(6);
        return b;
    };
    ajouter(QStringLiteral("Nouveau client"), "bouton_nouveau_client", "primaire",
            &ClientsView::nouveau);
    ajouter(QStringLiteral("Modifier"), "bouton_modifier_client", "neutre", &ClientsView::modifier);
    ajouter(QStringLiteral("Encaisser un règlement"), "bouton_reglement", "succes",
            &ClientsView::reglement);
    ajouter(QStringLiteral("Relevé de compte (PDF)"), "bouton_releve", "neutre",
            &ClientsView::releve);
    auto* ajuster = ajouter(QStringLiteral("Ajustement…"), "bouton_ajustement", "neutre",
                            &ClientsView::ajustement);
    auto* activer = ajouter(QStringLiteral("Désactiver / réactiver"), "bouton_activer_client",
                            "danger", &ClientsView::basculer_actif);
    // Non-admin users never see these two actions.
    ajuster->setVisible(est_admin(m_user));
    activer->setVisible(est_admin(m_user));
    actions->addStretch(1);
    g->addLayout(actions, 1, 1);

    m_modele_ecritures = new ModeleEcritures(this);
    m_ecritures = new VueTable(liste, m_modele_ecritures);
    m_ecritures->setObjectName("table_ecritures");
    m_ecritures->colonne_extensible(ModeleEcritures::Operation);
    m_ecritures->lignes_visibles(6);
    placer(g, m_ecritures, 2, 0, vertical(0, 0), Placement::remplir, false, 1, 2);
    // Rows 1 and 2 share extra height two to one, giving the clients table two thirds of it.
    g->setRowStretch(1, 2);
    g->setRowStretch(2, 1);
    onglets->addTab(liste, QStringLiteral("Clients"));

    auto* dettes = new QWidget(onglets);
    auto* p = pile_verticale(dettes);
    m_total = libelle(dettes, {}, 14, true);
    m_total->setObjectName("label_total_creances");
    empiler(p, m_total, vertical(8, 8), Placement::gauche);
    m_modele_creances = new ModeleCreances(this);
    m_creances = new VueTable(dettes, m_modele_creances);
    m_creances->setObjectName("table_creances");
    m_creances->colonne_extensible(ModeleCreances::Nom);
    p->addWidget(m_creances, 1);
    onglets->addTab(dettes, QStringLiteral("Créances"));

    // Each keystroke in the search box and each toggle of the debtors box reloads from the store.
    connect(m_recherche, &QLineEdit::textChanged, this, protege(this, [this] { recharger(); }));
    connect(m_debiteurs, &QCheckBox::toggled, this, protege(this, [this] { recharger(); }));
    // Moving the current row reloads the ledger for the newly selected client.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            protege(this, [this] { maj_ecritures(); }));
    // Activating a row, by double-click or Enter, opens the edit dialog.
    connect(m_table, &QAbstractItemView::activated, this, protege(this, [this] { modifier(); }));
}

// Reloads the client list with the current search and debtors filter, then refreshes the ledger
// and rebuilds the debts tab. Example: debts with balances 1200 and 300 give a total line showing
// 1500, formatted as a price.
void ClientsView::recharger() {
    m_modele->recharger(
        clients::lister_clients(ss(m_recherche->text()), m_debiteurs->isChecked(), false));
    // When nothing is selected after the reload, the first client is selected.
    if (!m_table->id_selectionne() && m_modele->rowCount() > 0)
        m_table->selectionner({m_modele->lignes().front().id});
    // Called directly because the current row may not change, and then currentRowChanged does not
    // fire.
    maj_ecritures();
    auto dettes = clients::creances();
    double total = 0;
    // The total is summed from the same list the model receives, so the figure and the table
    // agree.
    for (const clients::Creance& c : dettes)
        total += c.client.solde;
    m_total->setText(QStringLiteral("Total dû par les clients : %1").arg(prix(total)));
    m_modele_creances->recharger(std::move(dettes));
}

std::optional<std::int64_t> ClientsView::selection() const {
    return m_table->id_selectionne();
}

void ClientsView::maj_ecritures() {
    const auto id = selection();
    // With no selection, the ledger table is emptied.
    m_modele_ecritures->recharger(id ? clients::releve(*id).ecritures
                                     : std::vector<clients::Ecriture>{});
}

void ClientsView::nouveau() {
    auto* d = new ClientDialog(this, m_user);
    // After the save, the new client's id, which enregistrer() sets before accept(), is selected
    // in the reloaded list.
    connect(d, &QDialog::accepted, this, protege(this, [this, d] {
                recharger();
                m_table->selectionner({d->id()});
            }));
    d->open();
}

void ClientsView::modifier() {
    const auto id = selection();
    if (!id)
        return;
    // The dialog is filled from a fresh read of the client, not from the table row.
    auto* d = new ClientDialog(this, m_user, clients::client_par_id(*id));
    connect(d, &QDialog::accepted, this, protege(this, [this] { recharger(); }));
    d->open();
}

void ClientsView::reglement() {
    const auto id = selection();
    if (!id)
        return;
    const auto c = clients::client_par_id(*id);
    if (!c)
        return;
    // A client who owes nothing, or is in credit, gets a message instead of the repayment dialog.
    if (c->solde <= 0) {
        boites::information(this, TITRE, QStringLiteral("« %1 » ne doit rien.").arg(qs(c->nom)));
        return;
    }
    auto* d = new ReglementDialog(this, m_user, *c);
    connect(d, &QDialog::accepted, this, protege(this, [this] { recharger(); }));
    d->open();
}

void ClientsView::ajustement() {
    const auto id = selection();
    if (!id)
        return;
    // Two input boxes are shown in turn; cancelling either one stops without any change.
    const auto montant = boites::saisie(
        this, QStringLiteral("Ajustement"),
        QStringLiteral("Montant (négatif pour effacer une dette, positif pour une correction) :"));
    if (!montant)
        return;
    const auto motif =
        boites::saisie(this, QStringLiteral("Ajustement"), QStringLiteral("Motif (obligatoire) :"));
    if (!motif)
        return;
    // A refusal escapes to the button's guard, which shows it; nothing is reloaded.
    std::string t = texte::trim(ss(*montant));
    // The sign is split off before parsing: "-250" is parsed as 250 and then sent as -250.
    const bool negatif = !t.empty() && (t.front() == '-');
    if (negatif)
        t.erase(0, 1);
    const double m = config::lire_montant(t, "Montant");
    clients::ajuster(*id, negatif ? -m : m, ss(*motif), m_user);
    recharger();
}

void ClientsView::basculer_actif() {
    const auto id = selection();
    if (!id)
        return;
    const auto c = clients::client_par_id(*id);
    if (!c)
        return;
    // Flips the state read from a fresh copy of the client, so one button serves both ways.
    clients::activer_client(*id, !c->actif, m_user);
    recharger();
}

void ClientsView::releve() {
    const auto id = selection();
    if (!id)
        return;
    const auto debut =
        boites::saisie(this, QStringLiteral("Relevé de compte"),
                       QStringLiteral("Du (JJ/MM/AAAA ; vide : depuis l'ouverture du compte) :"));
    if (!debut)
        return;
    const auto fin = boites::saisie(this, QStringLiteral("Relevé de compte"),
                                    QStringLiteral("Au (JJ/MM/AAAA ; vide : aujourd'hui) :"));
    if (!fin)
        return;
    // An empty answer gives no bound. Text that lire_date refuses throws ErreurMetier, which the
    // button's wrapper shows. A parsed date is passed as its cle().
    auto cle = [](const QString& t) -> std::optional<std::string> {
        const std::string s = texte::trim(ss(t));
        if (s.empty())
            return std::nullopt;
        auto d = horloge::lire_date(s);
        if (!d)
            throw ErreurMetier("Date invalide : « " + s + " ». Format attendu : JJ/MM/AAAA.");
        return d->cle();
    };
    const std::string chemin = clients::generer_releve_pdf(*id, cle(*debut), cle(*fin));
    // The PDF is opened in the background, and its path is also shown.
    ouvrir_en_arriere_plan(this, chemin, {}, "le relevé");
    boites::information(this, QStringLiteral("Relevé de compte"),
                        QStringLiteral("Relevé enregistré : %1").arg(qs(chemin)));
}

// --- ClientDialog ------------------------------------------------------------------

ClientDialog::ClientDialog(QWidget* parent, const auth::Utilisateur& user,
                           const std::optional<clients::Client>& client)
    : QDialog(parent), m_user(user), m_id(client ? client->id : 0) {
    setObjectName("fiche_client");
    auto* pile = corps(
        this, client ? QStringLiteral("Modifier le client") : QStringLiteral("Nouveau client"));
    m_nom = entree(this, QStringLiteral("Obligatoire"));
    m_nom->setObjectName("entree_nom");
    m_nom->setMinimumWidth(340);
    champ(pile, this, QStringLiteral("Nom :"), m_nom, 10, 0);
    m_telephone = entree(this, QStringLiteral("Tel que vous l'écrivez"));
    m_telephone->setObjectName("entree_telephone");
    champ(pile, this, QStringLiteral("Téléphone :"), m_telephone, 8, 0);
    m_plafond = entree(this, QStringLiteral("0 : aucun crédit sans administrateur"));
    m_plafond->setObjectName("entree_plafond");
    // The field is still filled below with the current ceiling, or 0 for a new client. A non-admin
    // therefore saves the existing ceiling unchanged.
    m_plafond->setEnabled(est_admin(user));
    champ(pile, this, QStringLiteral("Plafond de crédit :"), m_plafond, 8, 0);
    m_note = entree(this);
    m_note->setObjectName("entree_note");
    champ(pile, this, QStringLiteral("Note :"), m_note, 8, 0);
    m_erreur = ligne_erreur(this, pile);
    if (client) {
        m_nom->setText(qs(client->nom));
        m_telephone->setText(qs(client->telephone.value_or("")));
        m_note->setText(qs(client->note.value_or("")));
    }
    m_plafond->setText(qs(config::format_saisie(client ? client->plafond : 0, config::DECIMALES)));
    auto* ok = boutons(this, pile, this, QStringLiteral("Enregistrer"), "bouton_enregistrer");
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { enregistrer(); }));
    m_nom->setFocus();
}

void ClientDialog::enregistrer() {
    try {
        // An m_id of 0 means a new client. The id returned by creer_client is kept so that the
        // screen can select it after accept().
        clients::SaisieClient s{ss(m_nom->text()), ss(m_telephone->text()),
                                config::lire_montant(ss(m_plafond->text()), "Plafond de crédit"),
                                ss(m_note->text())};
        if (m_id == 0)
            m_id = clients::creer_client(s, m_user);
        else
            clients::modifier_client(m_id, s, m_user);
    } catch (const ErreurMetier& e) {
        // On a refusal the dialog stays open with the message; accept() is reached only after a
        // successful save.
        m_erreur->setText(QString::fromUtf8(e.what()));
        m_erreur->show();
        return;
    }
    accept();
}

// --- ReglementDialog ---------------------------------------------------------------

ReglementDialog::ReglementDialog(QWidget* parent, const auth::Utilisateur& user,
                                 const clients::Client& client)
    : QDialog(parent), m_user(user), m_client(client) {
    setObjectName("reglement_client");
    setMinimumWidth(420);  // a refusal reads on two lines at most
    auto* pile = corps(this, QStringLiteral("Encaisser un règlement"));
    auto* du = libelle(this, QStringLiteral("%1 doit %2").arg(qs(client.nom), prix(client.solde)),
                       14, true);
    du->setObjectName("label_du");
    empiler(pile, du, vertical(8, 0), Placement::gauche);
    // The field's hint shows the full balance; an empty field pays the whole balance, as
    // encaisser() reads it.
    m_montant = entree(this, qs(config::format_saisie(client.solde, config::DECIMALES)));
    m_montant->setObjectName("entree_montant");
    champ(pile, this, QStringLiteral("Montant (vide : tout le solde) :"), m_montant, 10, 0);
    QStringList modes;
    // Modes marked as credit are left out, so a debt cannot be repaid on credit. Cash is
    // preselected.
    for (const paiements::ModePaiement& m : paiements::lister_modes(true))
        if (!m.credit)
            modes << qs(m.nom);
    m_mode = menu_options(this, modes, qs(paiements::ESPECES));
    m_mode->setObjectName("menu_mode");
    champ(pile, this, QStringLiteral("Mode :"), m_mode, 8, 0);
    m_reference = entree(this, QStringLiteral("Référence de la transaction, s'il y en a une"));
    m_reference->setObjectName("entree_reference");
    champ(pile, this, QStringLiteral("Référence :"), m_reference, 8, 0);
    m_erreur = ligne_erreur(this, pile);
    auto* ok = boutons(this, pile, this, QStringLiteral("Encaisser"), "bouton_encaisser");
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { encaisser(); }));
    m_montant->setFocus();
}

void ReglementDialog::encaisser() {
    try {
        const std::string t = texte::trim(ss(m_montant->text()));
        // Example: with a balance of 4500, an empty field pays 4500, while "2000" pays 2000.
        const double montant = t.empty() ? m_client.solde : config::lire_montant(t, "Montant");
        m_ecriture = clients::encaisser_reglement(m_client.id, montant, ss(m_mode->currentText()),
                                                  ss(m_reference->text()), m_user);
    } catch (const ErreurMetier& e) {
        m_erreur->setText(QString::fromUtf8(e.what()));
        m_erreur->show();
        adjustSize();  // the message's lines, never cut
        return;
    }
    // The repayment is recorded: its receipt is made and printed off the window's thread,
    // and a failure to print never undoes it.
    const std::int64_t id = *m_ecriture;
    // Results are reported against the parent view, since this dialog is gone by the time the job
    // ends.
    QWidget* parent = parentWidget();
    en_arriere_plan<std::optional<std::string>>(
        parent,
        [id] {
            // echec_impression yields a reason when printing fails and nothing when it succeeds;
            // the completion handler below reads it that way.
            return ticket::echec_impression([&] {
                // On this PC's ESC/POS printer when it has one; cash taken opens the drawer.
                const auto e = clients::ecriture_par_id(id);
                return escpos::imprimer(
                    clients::generer_recu_reglement(id),
                    [id](const escpos::Reglages& r) { return escpos::recu_reglement(id, r); },
                    "le reçu de règlement", e && e->mode == paiements::ESPECES);
            });
        },
        [parent, dire = sur_echec_impression](std::optional<std::string> raison) {
            // A successful print shows nothing. A failure goes to sur_echec_impression when one is
            // set, and otherwise to a warning box.
            if (!raison)
                return;
            const QString texte =
                QStringLiteral("Règlement enregistré, reçu non imprimé : %1").arg(qs(*raison));
            // proteger wraps the message because it runs from the job's completion and not from a
            // wrapped button.
            proteger(parent, [&] {
                if (dire)
                    dire(texte);
                else
                    boites::avertissement(parent, QStringLiteral("Reçu de règlement"), texte);
            });
        });
    // The window closes right after the job starts, without waiting for the printer.
    accept();
}

}  // namespace ui
