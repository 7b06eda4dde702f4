// The till's parked tickets: F11 puts the cart aside, F12 brings a ticket back.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "base/erreurs.h"
#include "base/texte.h"
#include "core/attente.h"
#include "core/caisse.h"
#include "ui/attente_dialog.h"
#include "ui/historique_view.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

// Builds a row with the park and resume buttons, then a full-width day's-sales button under it.
// Only labels, object names and sizes are set here; no click is connected in this method.
void POSView::ajouter_boutons_attente(QWidget* panneau, QVBoxLayout* pile) {
    auto* rang = new QHBoxLayout;
    auto* garder = bouton(panneau, QStringLiteral("⏸  En attente  (F11)"), "neutre");
    garder->setObjectName("bouton_attente");
    auto* reprendre = bouton(panneau, QStringLiteral("▶  Reprendre  (F12)"), "neutre");
    reprendre->setObjectName("bouton_reprendre_ticket");
    for (QPushButton* b : {garder, reprendre}) {
        b->setFixedHeight(32);
        rang->addWidget(b, 1);
    }
    rang->setContentsMargins(20, 0, 20, 6);
    pile->addLayout(rang);
    auto* ventes = bouton(panneau, QStringLiteral("🧾  Mes ventes du jour  (F5)"), "neutre");
    ventes->setObjectName("bouton_mes_ventes");
    ventes->setFixedHeight(32);
    empiler(pile, ventes, cotes(20, 20, 0, 10), Placement::remplir);
}

void POSView::mes_ventes() {
    effacer_message();
    auto* d = new SalesHistoryDialog(this, m_user);
    // The dialog is not waited for; when it closes, for any reason, the keyboard goes back to the
    // scan entry.
    connect(d, &QDialog::finished, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

void POSView::mettre_en_attente() {
    effacer_message();
    if (m_panier.vide()) {
        avertir(QStringLiteral("En attente"),
                QStringLiteral("Le panier est vide : il n'y a rien à mettre en attente."));
        return;
    }
    // A payment typed in the panel was taken from the customer: it is not left in a ticket.
    if (!m_reglement.paiements().empty()) {
        avertir(QStringLiteral("En attente"),
                QStringLiteral("Retirez d'abord les paiements saisis : un ticket en attente ne "
                               "garde que ses articles."));
        return;
    }
    std::optional<QString> nom =
        boites::saisie(this, QStringLiteral("Mettre en attente"),
                       QStringLiteral("Libellé du ticket (facultatif : un nom, « client au "
                                      "téléphone ») :"));
    // The input box gives nothing on cancel, and nothing is parked then. An empty label is
    // accepted and later shown as "Ticket".
    if (!nom)
        return;
    try {
        // A refusal from the store leaves the cart and the panel untouched.
        attente::mettre_en_attente(m_panier, ss(*nom), m_user.auteur(), config::CAISSE);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("En attente"), QString::fromUtf8(e.what()));
        return;
    }
    // The count is read before remettre_a_zero, so the message can report how many articles were
    // parked.
    const auto articles = m_panier.articles();
    remettre_a_zero();
    const QString libelle = texte::trim(ss(*nom)).empty()
                                ? QStringLiteral("Ticket")
                                : QStringLiteral("« %1 »").arg(qs(texte::trim(ss(*nom))));
    avertir(QStringLiteral("En attente"),
            QStringLiteral("%1 mis en attente (%2 article(s)) : F12 pour le reprendre.")
                .arg(libelle)
                .arg(articles),
            false);
}

void POSView::reprendre_ticket() {
    effacer_message();
    // With no parked ticket, the list dialog is not opened at all; only a quiet message is shown.
    if (attente::nombre_tickets() == 0) {
        avertir(QStringLiteral("En attente"), QStringLiteral("Aucun ticket en attente."), false);
        return;
    }
    auto* d = new ParkedTicketsDialog(this, m_user);
    connect(d, &ParkedTicketsDialog::choisi, this,
            [this](std::int64_t id) { proteger(this, [this, id] { reprendre_ticket(id); }); });
    connect(d, &QDialog::finished, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

void POSView::reprendre_ticket(std::int64_t ticket_id) {
    effacer_message();
    // A non-empty cart is parked without a label, not dropped. Its typed payments block this, as
    // they do in mettre_en_attente.
    if (!m_panier.vide()) {
        // Nothing the cashier scanned is dropped: the cart in hand waits in its turn.
        if (!m_reglement.paiements().empty()) {
            avertir(QStringLiteral("En attente"),
                    QStringLiteral("Le panier en cours a des paiements saisis : validez la vente "
                                   "ou retirez-les avant de reprendre un ticket."));
            return;
        }
        if (!boites::oui_non(this, QStringLiteral("Reprendre un ticket"),
                             QStringLiteral("Le panier en cours contient %1 article(s). Le mettre "
                                            "en attente pour reprendre ce ticket ?")
                                 .arg(m_panier.articles())))
            return;
        // Unlike the call in mettre_en_attente, a refusal here is not caught in this method, so it
        // leaves through the caller's proteger.
        attente::mettre_en_attente(m_panier, "", m_user.auteur(), config::CAISSE);
        remettre_a_zero();
    }
    attente::Reprise r;
    try {
        // If the ticket cannot be taken back, the method returns after the warning, and the cart
        // parked just above stays parked.
        r = attente::reprendre(ticket_id);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("En attente"), QString::fromUtf8(e.what()));
        return;
    }
    cacher_resultat();
    // The cart is rebuilt from the ticket's entries, and the payments start over on the new total.
    m_panier.vider();
    for (const panier::EntreePanier& e : r.entrees)
        m_panier.ajouter(e.produit, e.quantite);
    m_reglement.nouvelle_vente(m_panier.total());
    rafraichir();
    const QString nom = r.ticket.libelle.empty()
                            ? QStringLiteral("Ticket repris")
                            : QStringLiteral("Ticket « %1 » repris").arg(qs(r.ticket.libelle));
    // Notes returned with the ticket replace the article count. They are joined on one line and
    // shown without the false flag used for plain confirmations.
    if (r.notes.empty()) {
        avertir(nom, QStringLiteral("%1 article(s) dans le panier.").arg(m_panier.articles()),
                false);
    } else {
        QStringList notes;
        for (const std::string& n : r.notes)
            notes << qs(n);
        avertir(nom, notes.join(QLatin1Char(' ')));
    }
    m_scan->setFocus();
}

}  // namespace ui
