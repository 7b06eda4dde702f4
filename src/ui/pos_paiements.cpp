// The till's payments panel and its cash drawer: payments added until the total is covered,
// the sale recorded with them, the opening float, cash movements, the drawer opened alone
// and the evening close.
#include "ui/pos_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/escpos.h"
#include "core/liaison.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "ui/caisse_dialogs.h"
#include "ui/pos_clients.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// The mode name, followed by the reference in brackets when the payment has one.
QString nom_paiement(const paiements::Paiement& p) {
    QString nom = qs(p.mode);
    if (p.reference)
        nom += QStringLiteral(" (réf. %1)").arg(qs(*p.reference));
    return nom;
}

QString texte_paiement(const paiements::Paiement& p) {
    return QStringLiteral("%1 : %2").arg(nom_paiement(p), qs(config::format_prix(p.montant)));
}

}  // namespace

// A single payment is summarised by its name alone; several payments list each name with its
// amount, separated by commas.
QString resume_paiements(const paiements::PaiementsVente& p) {
    if (p.paiements.size() == 1)
        return nom_paiement(p.paiements.front());
    QStringList parts;
    for (const paiements::Paiement& x : p.paiements)
        parts << QStringLiteral("%1 %2").arg(nom_paiement(x), qs(config::format_prix(x.montant)));
    return parts.join(QStringLiteral(", "));
}

bool POSView::charger_modes() {
    // The current modes and the default are pushed into the payments state. Payments that no
    // longer fit come back as removals, each one warned about. The result is true only when
    // nothing was removed.
    const auto retraits =
        m_reglement.changer_modes(paiements::lister_modes(true), paiements::mode_par_defaut());
    signaler(retraits);
    maj_paiements();
    return retraits.empty();
}

void POSView::signaler(const std::vector<paiements::Retrait>& retraits) {
    // The cart shrank under a payment, or its mode went away: it no longer fits.
    for (const paiements::Retrait& r : retraits)
        avertir(QStringLiteral("Paiement retiré"),
                QStringLiteral("%1 — %2").arg(texte_paiement(r.paiement), qs(r.raison)));
}

namespace {

// discret, and any value not listed, both give "discret".
const char* role_de(paiements::Annonce::Ton ton) {
    switch (ton) {
        case paiements::Annonce::Ton::succes:
            return "succes";
        case paiements::Annonce::Ton::alerte:
            return "alerte";
        case paiements::Annonce::Ton::danger:
            return "danger";
        case paiements::Annonce::Ton::discret:
            break;
    }
    return "discret";
}

void annoncer(QLabel* label, const paiements::Annonce& a) {
    label->setText(qs(a.texte));
    // The role is set again only when it changes, so an unchanged tone does not restyle the label.
    if (label->property("role").toString() != QLatin1String(role_de(a.ton)))
        set_role(label, role_de(a.ton));
}

// An entry shows the state's text; setting it again would move the cursor.
void montrer(QLineEdit* e, const std::string& texte) {
    // The text is compared first so the cursor does not move; signals are blocked so the
    // programmatic set does not fire the entry's change handlers.
    if (ss(e->text()) != texte) {
        QSignalBlocker bloque(e);
        e->setText(qs(texte));
    }
}

}  // namespace

// Redraws the whole panel from m_reglement, which is the only source of its state.
void POSView::maj_paiements() {
    const paiements::Reglement& r = m_reglement;
    {
        QSignalBlocker bloque(m_paiement);
        QStringList noms;
        for (const paiements::ModePaiement& m : r.modes())
            noms << qs(m.nom);
        QStringList offerts;
        for (int i = 0; i < m_paiement->count(); ++i)
            offerts << m_paiement->itemText(i);
        // The combo is refilled only when the mode names differ. Its signals stay blocked during
        // the refill and the index change, so neither is taken as a choice by the cashier.
        // findText returns -1 for an unknown mode, which falls back to index 0.
        if (offerts != noms) {
            m_paiement->clear();
            m_paiement->addItems(noms);
        }
        m_paiement->setCurrentIndex(std::max(0, m_paiement->findText(qs(r.mode()))));
    }
    m_reference->setVisible(r.reference_requise());
    montrer(m_recu, r.montant_tape());
    montrer(m_reference, r.reference_tapee());

    // The selected row is kept and clamped after a removal. For example, with row 2 selected and
    // two payments left, row 1 is selected.
    const int ligne = m_liste->currentRow();
    m_liste->clear();
    for (const paiements::Paiement& p : r.paiements())
        m_liste->addItem(texte_paiement(p));
    if (ligne >= 0 && m_liste->count() > 0)
        m_liste->setCurrentRow(std::min(ligne, m_liste->count() - 1));

    annoncer(m_reste, r.annonce_reste());
    annoncer(m_monnaie, r.annonce_monnaie());
    m_recu->setPlaceholderText(qs(r.montant_propose()));
}

// On refusal, the keyboard goes to the reference when one is required and still blank, and to the
// amount otherwise. On success the new payment is selected, and the keyboard goes to the validate
// button once the total is covered, or to the mode combo if not.
void POSView::ajouter_paiement() {
    effacer_message();
    try {
        m_reglement.entrer();
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Paiement"), QString::fromUtf8(e.what()));
        const bool sans_reference =
            m_reglement.reference_requise() && texte::est_blanc(m_reglement.reference_tapee());
        (sans_reference ? m_reference : m_recu)->setFocus();
        return;
    }
    maj_paiements();
    m_liste->setCurrentRow(m_liste->count() - 1);
    if (m_reglement.couvert())
        findChild<QPushButton*>("bouton_valider")->setFocus();
    else
        m_paiement->setFocus();
}

void POSView::retirer_paiement() {
    // Does nothing without a selected payment.
    const int ligne = m_liste->currentRow();
    if (ligne < 0)
        return;
    m_reglement.retirer(static_cast<std::size_t>(ligne));
    maj_paiements();
}

void POSView::maj_caisse() {
    bool a_ouvrir = false;
    // With no cashier logged in, the drawer never asks for a float. A forgotten session is warned
    // about but does not switch the panel.
    if (!m_user.nom_utilisateur.empty()) {
        const caisse::AvantVente a = caisse::avant_vente(m_user.nom_utilisateur);
        a_ouvrir = a.etat == caisse::EtatCaisse::a_ouvrir;
        if (a.etat == caisse::EtatCaisse::oubliee)
            avertir(QStringLiteral("Caisse"),
                    QStringLiteral("La caisse ouverte le %1 n'est pas clôturée : comptez-la avec "
                                   "« Clôturer la caisse » (F8) avant de continuer.")
                        .arg(qs(ticket::date_fr(a.session->ouverture))));
    }
    // Returns when the float panel is already shown or hidden as needed, so repeated calls do not
    // clear a float being typed or move the keyboard.
    if (m_ouverture->isHidden() != a_ouvrir)
        return;
    // The float alone in the panel while the drawer is closed; then the payments.
    m_ouverture->setVisible(a_ouvrir);
    m_saisie->setVisible(!a_ouvrir);
    m_suivi->setVisible(!a_ouvrir);
    m_resultat->hide();
    if (a_ouvrir) {
        m_fond->clear();
        m_fond->setFocus();
    } else {
        m_scan->setFocus();
    }
}

// With no cashier, nothing happens. If the float is refused, it stays in its entry, selected so it
// can be retyped.
void POSView::ouvrir_caisse() {
    effacer_message();
    if (m_user.nom_utilisateur.empty())
        return;
    try {
        // An empty drawer is the common morning: Enter alone opens it at 0.
        const std::string tape = texte::trim(ss(m_fond->text()));
        const double fond = tape.empty() ? 0.0 : config::lire_montant(tape, "Fond de caisse");
        caisse::ouvrir_session(m_user.nom_utilisateur, fond);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Caisse"), QString::fromUtf8(e.what()));
        m_fond->setFocus();
        m_fond->selectAll();
        return;
    }
    maj_caisse();
    m_scan->setFocus();
}

// The out parameter is always reset first. The result is true with no session when nobody is
// logged in, and true with the session's id when the drawer is open. Otherwise maj_caisse switches
// the panel and the result is false; only the to-open case adds its own instruction.
bool POSView::session_prete(std::optional<std::int64_t>& session) {
    session.reset();
    if (m_user.nom_utilisateur.empty())
        return true;  // no cashier, no drawer to count
    caisse::AvantVente a = caisse::avant_vente(m_user.nom_utilisateur);
    if (a.etat == caisse::EtatCaisse::ouverte) {
        session = a.session->id;
        return true;
    }
    maj_caisse();
    if (a.etat == caisse::EtatCaisse::a_ouvrir) {
        avertir(QStringLiteral("Caisse"),
                QStringLiteral("Ouvrez d'abord la caisse : saisissez le fond de caisse "
                               "(les espèces du tiroir) puis Entrée."));
        m_fond->setFocus();
    }
    return false;
}

void POSView::valider() {
    // Once the server is known to be lost, validation is refused with a beep and is not tried.
    if (m_serveur_perdu) {
        signaler_serveur_perdu();
        QApplication::beep();
        return;
    }
    sans_serveur_perdu([this] { valider_vente(); });
}

// Only server-loss errors are handled here; any other exception is thrown again to the caller. The
// deja flag keeps to one timer chain however many failures follow.
void POSView::sans_serveur_perdu(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        if (!liaison::serveur_perdu(e))
            throw;
        const bool deja = m_serveur_perdu;
        m_serveur_perdu = true;
        signaler_serveur_perdu();
        QApplication::beep();
        if (!deja)  // one chain of retries
            QTimer::singleShot(DELAI_RECONNEXION_MS, this,
                               protege(this, [this] { reconnecter(); }));
        m_scan->setFocus();
    }
}

void POSView::signaler_serveur_perdu() {
    avertir(QStringLiteral("Serveur"),
            QStringLiteral("Serveur injoignable (%1) : ventes impossibles, le panier est gardé.")
                .arg(qs(liaison::hote())));
}

// Polls again after DELAI_RECONNEXION_MS while the server does not answer. It stops as soon as the
// flag is cleared.
void POSView::reconnecter() {
    if (!m_serveur_perdu)
        return;
    if (!liaison::repond()) {
        QTimer::singleShot(DELAI_RECONNEXION_MS, this, protege(this, [this] { reconnecter(); }));
        return;
    }
    m_serveur_perdu = false;
    effacer_message();
    // What changed meanwhile (modes, the drawer) is read again.
    charger_modes();
    maj_caisse();
}

// The steps run in order: non-empty cart, open drawer, modes reloaded, payments taken, discount
// authorisation, sale key, recording, reset, result, receipt. Each step stops the sale with its
// own message, and nothing is recorded before the recording step.
void POSView::valider_vente() {
    effacer_message();
    if (m_panier.vide()) {
        avertir(QStringLiteral("Panier vide"), QStringLiteral("Ajoutez au moins un article."));
        m_scan->setFocus();
        return;
    }
    std::optional<std::int64_t> session;
    if (!session_prete(session))
        return;
    // The settings may have switched off a mode meanwhile: a payment dropped stops the
    // sale, so that its warning is read.
    if (!charger_modes()) {
        m_scan->setFocus();
        return;
    }
    std::vector<paiements::Paiement> payes;
    try {
        payes = m_reglement.encaisser();
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Paiement"), QString::fromUtf8(e.what()));
        maj_paiements();
        m_scan->setFocus();
        return;
    }

    // Beyond the cashier's limit or below cost, an administrator authorises in the panel
    // first (the core refuses the sale otherwise).
    m_limite = remises::remise_maximale(m_user.role);
    maj_remises();
    if (!m_zone_autorisation->isHidden()) {
        avertir(QStringLiteral("Autorisation"), m_motif->text());
        m_admin->setFocus();
        return;
    }
    // A key is created only when none is held. A validation that fails after this point sends the
    // same key again.
    if (!m_cle_vente)
        m_cle_vente = sales::nouvelle_cle();
    sales::Conditions conditions = m_panier.conditions();
    conditions.autorisation = m_autorisation;
    conditions.cle = m_cle_vente;
    paiements::VentePayee vente;
    try {
        const std::vector<sales::LignePanier> lignes = m_panier.lignes_vente();
        // The credit path is tried first. Only sans_credit records the sale through
        // finaliser_vente_payee, and arretee stops without a message here, since vente_a_credit
        // has already warned.
        const IssueCredit credit = vente_a_credit(lignes, payes, session, conditions, vente);
        if (credit == IssueCredit::arretee)
            return;
        if (credit == IssueCredit::sans_credit)
            vente = paiements::finaliser_vente_payee(lignes, payes, m_user.auteur(), session,
                                                     conditions);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Vente refusée"), QString::fromUtf8(e.what()));
        m_scan->setFocus();
        return;
    }
    // Reached only once the sale is recorded; the id is kept before remettre_a_zero.
    m_derniere_vente = vente.id;
    remettre_a_zero();
    montrer_resultat(vente);
    // The sale is recorded: a receipt that fails never undoes it, and says so in the strip.
    if (config::IMPRIMER_TICKET_AUTO)
        imprimer(vente.id, false);
    else
        proteger(this, [&] { ticket::generer_ticket(vente.id); });
    m_scan->setFocus();
}

void POSView::montrer_resultat(const paiements::VentePayee& vente) {
    // Payments are read back from the store for this sale, not from the panel. Lines about change
    // and cash received appear only when cash was received.
    const paiements::PaiementsVente p = paiements::paiements_vente(vente.id);
    QStringList details = {QStringLiteral("Total : %1").arg(qs(config::format_prix(vente.total)))};
    for (const paiements::Paiement& x : p.paiements)
        details << texte_paiement(x);
    if (p.montant_recu)
        details
            << QStringLiteral("Reçu en espèces : %1").arg(qs(config::format_prix(*p.montant_recu)));
    details << details_credit(vente.id);
    m_resultat_titre->setText(QStringLiteral("Vente #%1 enregistrée").arg(vente.id));
    m_resultat_details->setText(details.join('\n'));
    m_resultat_monnaie->setText(qs(config::format_prix(vente.monnaie)));
    m_resultat_monnaie->setVisible(p.montant_recu.has_value());
    m_resultat_rendre->setVisible(p.montant_recu.has_value());
    m_suivi->hide();
    m_resultat->show();
}

void POSView::cacher_resultat() {
    m_resultat->hide();
    m_suivi->show();
}

void POSView::mouvement_caisse() {
    effacer_message();
    std::optional<std::int64_t> session;
    if (m_user.nom_utilisateur.empty()) {
        avertir(QStringLiteral("Caisse"), QStringLiteral("Aucun caissier connecté."));
        return;
    }
    // session_prete gives true with no session only when no cashier is logged in, which is already
    // excluded above; the !session test still keeps the dereference below from running on an empty
    // session.
    if (!session_prete(session) || !session)
        return;
    auto* d = new CashMovementDialog(this, *session, m_user);
    connect(d, &QDialog::finished, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

namespace {
// How the drawer's opening went, back from the worker: opened, or the sentence to show.
struct IssueTiroir {
    bool ouvert = false;
    std::string texte;
};
}  // namespace

void POSView::ouvrir_tiroir() {
    effacer_message();
    // The store and the printer are waited for off the window's thread.
    en_arriere_plan<IssueTiroir>(
        this,
        [par = m_user] {
            try {
                const escpos::Envoi e = caisse::ouvrir_tiroir(par);
                if (e.reussi)
                    return IssueTiroir{true, {}};
                return IssueTiroir{false, "Le tiroir-caisse ne s'est pas ouvert : " + e.raison};
            } catch (const std::exception& e) {
                // A refusal, or the store's failure: each in French.
                return IssueTiroir{false, e.what()};
            }
        },
        [this](IssueTiroir r) {
            // A drawer that opened says nothing; a failure is shown in the strip through proteger.
            if (!r.ouvert)
                proteger(this, [&] { avertir(QStringLiteral("Tiroir-caisse"), qs(r.texte)); });
        });
}

void POSView::cloturer_caisse() {
    effacer_message();
    std::optional<caisse::SessionCaisse> s;
    // Only the logged-in cashier's open session can be closed. With nobody logged in, or no
    // session open, a box says so.
    if (!m_user.nom_utilisateur.empty())
        s = caisse::session_ouverte(m_user.nom_utilisateur);
    if (!s) {
        boites::information(this, QStringLiteral("Clôturer la caisse"),
                            QStringLiteral("Aucune caisse n'est ouverte à votre nom."));
        m_scan->setFocus();
        return;
    }
    auto* d = new CashCloseDialog(this, s->id, m_user);
    connect(d, &QDialog::finished, m_scan, protege(this, [this] {
                m_scan->setFocus();
                // After the dialog closes, maj_caisse shows the float entry once the session is
                // closed.
                maj_caisse();  // closed: the next float is asked in the panel
            }));
    d->open();
}

}  // namespace ui
