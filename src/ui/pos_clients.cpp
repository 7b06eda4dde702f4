// The till's side of sales on account: the customer chosen in the payments panel, and the
// sale recorded on the account when a payment is in a credit mode.
#include "ui/pos_clients.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/config.h"
#include "base/texte.h"
#include "core/paiements.h"
#include "ui/clients_view.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Gives "name — phone — doit balance"; the phone part appears only when the customer has one.
QString ligne_client(const clients::Client& c) {
    QString t = qs(c.nom);
    if (c.telephone)
        t += QStringLiteral(" — ") + qs(*c.telephone);
    return t + QStringLiteral(" — doit %1").arg(qs(config::format_prix(c.solde)));
}

}  // namespace

// Builds, top to bottom: the chosen customer's label, the search entry, a hidden match list, and a
// hidden administrator zone. effacer at the end leaves the whole panel hidden until demander is
// called.
ClientPanel::ClientPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("zone_client");
    auto* pile = pile_verticale(this);
    m_label = libelle(this, {}, 0, true);
    m_label->setObjectName("label_client");
    m_label->setWordWrap(true);
    empiler(pile, m_label, vertical(0, 4), Placement::remplir);
    m_recherche = entree(this, QStringLiteral("Client : nom ou téléphone puis Entrée (F7)"), 32);
    m_recherche->setObjectName("entree_client");
    m_recherche->setAccessibleName(QStringLiteral("Client"));
    empiler(pile, m_recherche, vertical(0, 4), Placement::remplir);
    m_liste = new QListWidget(this);
    m_liste->setObjectName("liste_clients");
    m_liste->setFixedHeight(72);
    empiler(pile, m_liste, vertical(0, 4), Placement::remplir);
    m_liste->hide();

    m_autorisation = new QWidget(this);
    m_autorisation->setObjectName("zone_autorisation_credit");
    auto* zone = pile_verticale(m_autorisation);
    auto* titre = libelle(m_autorisation,
                          QStringLiteral("Plafond dépassé : autorisation d'un administrateur"), 0,
                          true, "alerte");
    titre->setWordWrap(true);
    empiler(zone, titre, vertical(0, 4), Placement::remplir);
    m_admin = entree(m_autorisation, QStringLiteral("Administrateur"), 32);
    m_admin->setObjectName("entree_admin_credit");
    m_admin->setAccessibleName(QStringLiteral("Administrateur"));
    empiler(zone, m_admin, vertical(0, 4), Placement::remplir);
    m_mdp = entree(m_autorisation, QStringLiteral("Mot de passe puis Entrée"), 32);
    m_mdp->setObjectName("entree_mdp_admin_credit");
    m_mdp->setEchoMode(QLineEdit::Password);
    m_mdp->setAccessibleName(QStringLiteral("Mot de passe de l'administrateur"));
    empiler(zone, m_mdp, vertical(0, 4), Placement::remplir);
    empiler(pile, m_autorisation, {}, Placement::remplir);
    m_autorisation->hide();

    connect(m_recherche, &QLineEdit::returnPressed, this, protege(this, [this] { chercher(); }));
    connect(m_liste, &QListWidget::itemActivated, this,
            protege(this, [this] { choisir(m_liste->currentRow()); }));
    // Enter on the administrator name moves to the password; Enter on the password calls
    // sur_autorisation when a handler is set.
    connect(m_admin, &QLineEdit::returnPressed, m_mdp, [this] { m_mdp->setFocus(); });
    connect(m_mdp, &QLineEdit::returnPressed, this, protege(this, [this] {
                if (sur_autorisation)
                    sur_autorisation();
            }));
    effacer();
}

void ClientPanel::inviter(const QString& texte) {
    m_invitation = texte;
    montrer_client();
}

void ClientPanel::demander() {
    show();
    m_recherche->setFocus();
    m_recherche->selectAll();
}

// The password is cleared each time, so a refused one is never sent again. The name is kept, and
// the keyboard goes to it only while it is blank.
void ClientPanel::demander_autorisation() {
    show();
    m_autorisation->show();
    m_mdp->clear();
    (m_admin->text().trimmed().isEmpty() ? m_admin : m_mdp)->setFocus();
}

void ClientPanel::effacer() {
    m_client.reset();
    m_trouves.clear();
    m_recherche->clear();
    m_liste->clear();
    m_liste->hide();
    m_admin->clear();
    m_mdp->clear();
    m_autorisation->hide();
    montrer_client();
    hide();
}

// Nothing is given while the zone is hidden or the name is blank; the password may be empty and is
// passed as typed.
std::optional<clients::Autorisation> ClientPanel::autorisation() const {
    if (m_autorisation->isHidden() || m_admin->text().trimmed().isEmpty())
        return std::nullopt;
    return clients::Autorisation{ss(m_admin->text().trimmed()), ss(m_mdp->text())};
}

// One match is chosen at once without showing the list. No match shows "Aucun client trouvé." and
// selects the search text. Several matches show the list, with the first row current and the
// keyboard on it.
void ClientPanel::chercher() {
    m_trouves = clients::lister_clients(ss(m_recherche->text()), false, true);
    m_liste->clear();
    if (m_trouves.size() == 1) {
        choisir(0);
        return;
    }
    for (const clients::Client& c : m_trouves)
        m_liste->addItem(ligne_client(c));
    if (m_trouves.empty()) {
        m_liste->hide();
        m_label->setText(QStringLiteral("Aucun client trouvé."));
        m_recherche->selectAll();
        return;
    }
    m_liste->show();
    m_liste->setCurrentRow(0);
    m_liste->setFocus();
}

void ClientPanel::choisir(int ligne) {
    // Guards itemActivated with no current row (-1), and any row beyond the last search.
    if (ligne < 0 || ligne >= static_cast<int>(m_trouves.size()))
        return;
    m_client = m_trouves[static_cast<std::size_t>(ligne)];
    m_liste->hide();
    // Choosing hides the administrator zone, so autorisation() gives nothing until the limit is
    // passed again.
    m_autorisation->hide();
    montrer_client();
    if (sur_choix)
        sur_choix();
}

void ClientPanel::montrer_client() {
    // With nobody chosen, the label shows the text set by inviter, or the default invitation.
    if (!m_client) {
        m_label->setText(m_invitation);
        return;
    }
    m_label->setText(QStringLiteral("Client : %1\nPlafond : %2")
                         .arg(ligne_client(*m_client), qs(config::format_prix(m_client->plafond))));
}

CustomerPickDialog::CustomerPickDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("choix_client_reglement");
    setWindowTitle(QStringLiteral("Encaisser un règlement"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setMinimumWidth(420);
    auto* pile = pile_verticale(this);
    empiler(pile, libelle(this, QStringLiteral("Encaisser un règlement"), 18, true),
            {18, 18, 18, 8}, Placement::gauche);
    m_panel = new ClientPanel(this);
    m_panel->inviter(QStringLiteral("Le client qui règle : son nom ou son téléphone."));
    empiler(pile, m_panel, {18, 0, 18, 4}, Placement::remplir);
    m_erreur = libelle(this, {}, 0, false, "danger");
    m_erreur->setObjectName("label_erreur");
    m_erreur->setWordWrap(true);
    m_erreur->hide();
    empiler(pile, m_erreur, {18, 0, 18, 18}, Placement::remplir);
    // Runs only after choisir has set the client, so the dereference follows a choice. The
    // customer is copied by value.
    m_panel->sur_choix = [this] {
        const clients::Client c = *m_panel->client();
        // A rounded balance of zero or less means nothing to repay. effacer hides the panel, and
        // demander shows it again with an empty search.
        if (paiements::arrondi(c.solde) <= 0) {
            m_erreur->setText(QStringLiteral("« %1 » ne doit rien.").arg(qs(c.nom)));
            m_erreur->show();
            m_panel->effacer();  // ready for another name
            m_panel->demander();
            return;
        }
        // The handler is copied into a local before accept closes this self-deleting dialog, so
        // the call no longer goes through the dialog.
        auto choix = sur_choix;
        accept();
        if (choix)
            choix(c);
    };
    m_panel->demander();
}

// The button sits under the payments in the till's panel; a click goes through protege.
void POSView::ajouter_bouton_reglement(QWidget* panneau, QVBoxLayout* pile) {
    auto* b = bouton(panneau, QStringLiteral("💰  Règlement client  (Maj+F7)"), "neutre");
    b->setObjectName("bouton_reglement_client");
    b->setFixedHeight(32);
    empiler(pile, b, cotes(20, 20, 0, 10), Placement::remplir);
    connect(b, &QPushButton::clicked, this, protege(this, [this] { reglement_client(); }));
}

void POSView::reglement_client() {
    effacer_message();
    auto* d = new CustomerPickDialog(this);
    // The dialog calls this before it returns from its own handler, so capturing c by reference
    // inside proteger is used only while c is alive.
    d->sur_choix = [this](const clients::Client& c) {
        proteger(this, [&] { encaisser_reglement(c); });
    };
    // Only rejection returns the keyboard to the scan entry. On a choice, the next dialog opened
    // by encaisser_reglement takes over.
    connect(d, &QDialog::rejected, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

void POSView::encaisser_reglement(const clients::Client& c) {
    auto* d = new ReglementDialog(this, m_user, c);
    // The till shows what happened in its strip, never in a box.
    d->sur_echec_impression = [this](const QString& texte) {
        avertir(QStringLiteral("Reçu de règlement"), texte);
    };
    connect(
        d, &QDialog::accepted, this, protege(this, [this, d, c] {
            const auto e = d->ecriture() ? clients::ecriture_par_id(*d->ecriture()) : std::nullopt;
            const auto apres = clients::client_par_id(c.id);
            // The message appears only if both reads succeed; maj_caisse runs in every case.
            if (e && apres)
                avertir(QStringLiteral("Règlement encaissé"),
                        QStringLiteral("%1 reçu de %2 (%3) : reste dû %4.")
                            .arg(qs(config::format_prix(-e->montant)), qs(c.nom),
                                 qs(e->mode.value_or("")), qs(config::format_prix(apres->solde))),
                        false);
            maj_caisse();
        }));
    connect(d, &QDialog::finished, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

void POSView::choisir_client() {
    effacer_message();
    m_client_panel->demander();
}

POSView::IssueCredit POSView::vente_a_credit(const std::vector<sales::LignePanier>& lignes,
                                             const std::vector<paiements::Paiement>& payes,
                                             const std::optional<std::int64_t>& session,
                                             const sales::Conditions& conditions,
                                             paiements::VentePayee& vente) {
    // The sale is on credit as soon as one payment's mode name matches a mode flagged credit in
    // the loaded list.
    bool credit = false;
    for (const paiements::Paiement& p : payes)
        for (const paiements::ModePaiement& m : m_reglement.modes())
            credit = credit || (m.credit && m.nom == p.mode);
    if (!credit)
        return IssueCredit::sans_credit;
    // With no customer chosen, the sale stops (arretee) and the panel opens on its search. Nothing
    // is recorded.
    if (!m_client_panel->client()) {
        avertir(QStringLiteral("Vente à crédit"),
                QStringLiteral("Choisissez le client : son nom ou son téléphone puis Entrée."));
        m_client_panel->demander();
        return IssueCredit::arretee;
    }
    try {
        // On success, vente is filled by the credit path, so the caller must not record the sale a
        // second time.
        vente = clients::finaliser_vente_a_credit(lignes, payes, m_client_panel->client()->id,
                                                  m_user.auteur(), session,
                                                  m_client_panel->autorisation(), conditions)
                    .vente;
    } catch (const clients::PlafondDepasse& e) {
        avertir(QStringLiteral("Plafond dépassé"), QString::fromUtf8(e.what()));
        m_client_panel->demander_autorisation();
        return IssueCredit::arretee;
    }
    return IssueCredit::vendue;
}

QStringList details_credit(std::int64_t sale_id) {
    QStringList l;
    // A sale not on account gives an empty list, so the result shows no credit lines.
    if (auto c = clients::credit_de_vente(sale_id)) {
        l << QStringLiteral("Client : %1").arg(qs(c->client.nom));
        l << QStringLiteral("Mis sur le compte : %1").arg(qs(config::format_prix(c->a_credit)));
        l << QStringLiteral("Nouveau solde dû : %1").arg(qs(config::format_prix(c->solde_apres)));
    }
    return l;
}

}  // namespace ui
