/*
 * Builds the modal return window for one sale and records the return. The constructor reads the
 * sale's returnable lines once, then creates for each line, in the same order, a quantity spin box
 * and a restock check box. These go into m_quantites and m_en_stock at the same index as the line
 * in m_lignes, and total and valider both depend on the three vectors staying aligned. Each
 * quantity change reprices the refund through retours::montant_retour. valider keeps the nonzero
 * lines, records the return, emits enregistre and closes, then prints the return receipt in the
 * background.
 */
#include "ui/return_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "base/config.h"
#include "base/texte.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "core/ticket.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Enter at the end of a reason moves on to the next control instead of refunding: a
// refund is confirmed on its button, never by the key that ends a line of text.
class EntreeVersSuivant : public QObject {
public:
    // The filter is parented to the entry it watches, so it is destroyed with it. m_entree lets
    // eventFilter ignore any other object it might be installed on.
    explicit EntreeVersSuivant(QWidget* entree) : QObject(entree), m_entree(entree) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_entree && e->type() == QEvent::KeyPress) {
            const int touche = static_cast<QKeyEvent*>(e)->key();
            // Both Return and the keypad's Enter are swallowed. A synthetic Tab is sent to the
            // same entry instead, and Qt treats it as a move to the next control. Returning true
            // keeps the key from the dialog's default button, "Valider le retour".
            if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(m_entree, &tab);
                return true;
            }
        }
        // Other keys and every other event pass through untouched.
        return false;
    }

private:
    QWidget* m_entree;
};

}  // namespace

ReturnDialog::ReturnDialog(QWidget* parent, std::int64_t sale_id, const auth::Utilisateur& user)
    : QDialog(parent), m_sale_id(sale_id), m_user(user) {
    setObjectName("retour_vente");
    setWindowTitle(QStringLiteral("Retour — Vente #%1").arg(sale_id));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // The lines are read once, here. Their order fixes the index that each row's widgets get in
    // m_quantites and m_en_stock.
    m_lignes = retours::etat_retours(sale_id).lignes;

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, QStringLiteral("Retour — Vente #%1").arg(sale_id), 18, true), {},
            Placement::remplir);

    auto* table = new QWidget(c);
    auto* g = grille(table);
    g->setColumnStretch(0, 1);
    const QStringList entetes = {QStringLiteral("Article"), QStringLiteral("Vendu"),
                                 QStringLiteral("Déjà retourné"), QStringLiteral("À retourner"),
                                 QStringLiteral("Remis en stock")};
    // Row 0 holds the headers. The first column, which takes the spare width, is left aligned and
    // the others are centred.
    for (int col = 0; col < entetes.size(); ++col)
        placer(g, libelle(table, entetes[col], 0, true, "discret"), 0, col, cotes(4, 4, 0, 4),
               col == 0 ? Placement::gauche : Placement::centre);
    int rang = 1;
    for (const retours::LigneRetournable& l : m_lignes) {
        auto* nom = libelle(
            table, QStringLiteral("%1 (%2 × %3)")
                       .arg(qs(l.nom), qs(l.sku), qs(config::format_nombre(l.prix_unitaire))));
        placer(g, nom, rang, 0, cotes(4, 4, 2, 2), Placement::gauche);
        auto* vendu = libelle(table, QString::number(l.vendu));
        vendu->setObjectName("vendu");
        placer(g, vendu, rang, 1, cotes(4, 4, 2, 2));
        auto* deja = libelle(table, QString::number(l.deja_retourne));
        deja->setObjectName("deja_retourne");
        placer(g, deja, rang, 2, cotes(4, 4, 2, 2));
        auto* qte = new QSpinBox(table);
        qte->setObjectName("quantite_retour");
        // The cap is restant(), clamped at zero. If restant() is 3, the box allows 0 to 3; a
        // negative restant() gives the range 0 to 0.
        qte->setRange(0, static_cast<int>(std::max<std::int64_t>(l.restant(), 0)));
        // A line with nothing left to return stays listed, but both its spin box and its check box
        // are disabled.
        qte->setEnabled(l.restant() > 0);
        qte->setMinimumWidth(80);
        qte->setAccessibleName(qs(l.nom));
        nom->setBuddy(qte);
        placer(g, qte, rang, 3, cotes(4, 4, 2, 2));
        auto* stock = new QCheckBox(table);
        stock->setObjectName("remis_en_stock");
        // Restocking is the default. It is unchecked for defective goods, and valider can still
        // turn it off for an archived product.
        stock->setChecked(true);
        stock->setEnabled(l.restant() > 0);
        stock->setToolTip(QStringLiteral("Décochez pour un article défectueux"));
        placer(g, stock, rang, 4, cotes(4, 4, 2, 2));
        // Each quantity change refreshes the total label at once.
        connect(qte, &QSpinBox::valueChanged, this, [this] { maj_total(); });
        m_quantites.push_back(qte);
        m_en_stock.push_back(stock);
        ++rang;
    }
    empiler(contenu, table, vertical(12, 8), Placement::remplir);

    QStringList modes;
    for (const std::string& m : retours::modes_remboursement())
        modes << qs(m);
    // The first refund mode is preselected. An empty list of modes gives an empty default text.
    m_mode = menu_options(c, modes, modes.value(0));
    m_mode->setObjectName("menu_remboursement");
    champ(contenu, c, QStringLiteral("Mode de remboursement :"), m_mode, 8, 0);
    m_motif = entree(c, QStringLiteral("Motif (facultatif)"));
    m_motif->setObjectName("entree_motif");
    m_motif->installEventFilter(new EntreeVersSuivant(m_motif));
    champ(contenu, c, QStringLiteral("Motif :"), m_motif, 8, 0);

    m_total = libelle(c, {}, 16, true);
    m_total->setObjectName("label_total_retour");
    empiler(contenu, m_total, vertical(14, 4), Placement::gauche);

    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    auto* valider = bouton(boutons, QStringLiteral("Valider le retour"), "danger");
    valider->setObjectName("bouton_valider_retour");
    // As the default button it would catch Enter from the fields, which is why the reason entry
    // gets the Tab filter.
    valider->setDefault(true);
    connect(valider, &QPushButton::clicked, this, protege(this, [this] { this->valider(); }));
    auto* annuler = bouton(boutons, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    ligne->addStretch(1);
    ligne->addWidget(annuler);
    ligne->addSpacing(8);
    ligne->addWidget(valider);
    empiler(contenu, boutons, vertical(10, 0), Placement::remplir);
    contenu->addStretch(1);

    // Sets the label from the initial zero quantities before the dialog is shown.
    maj_total();
    // Focus goes to the first line that can still be returned. When none can, focus is left where
    // Qt puts it.
    for (QSpinBox* q : m_quantites) {
        if (q->isEnabled()) {
            q->setFocus();
            break;
        }
    }
}

// Reads the spin boxes in line order and lets retours::montant_retour price them against m_lignes,
// so both vectors must share their indices.
double ReturnDialog::total() const {
    std::vector<std::int64_t> quantites;
    for (const QSpinBox* q : m_quantites)
        quantites.push_back(q->value());
    return retours::montant_retour(m_lignes, quantites);
}

void ReturnDialog::maj_total() {
    m_total->setText(QStringLiteral("Total remboursé : %1").arg(qs(config::format_prix(total()))));
}

void ReturnDialog::valider() {
    std::vector<retours::LigneARetourner> lignes;
    for (std::size_t i = 0; i < m_lignes.size(); ++i) {
        // Lines left at zero are skipped. An all-zero dialog therefore passes an empty list to
        // enregistrer_retour.
        if (m_quantites[i]->value() == 0)
            continue;
        bool en_stock = m_en_stock[i]->isChecked();
        // Units put back on a product nobody can sell any more would be lost from sight.
        if (en_stock && m_lignes[i].archive)
            en_stock = boites::oui_non(
                this, QStringLiteral("Produit archivé"),
                QStringLiteral("« %1 » ne fait plus partie du catalogue.\n\nOui : le remettre "
                               "en stock et le restaurer au catalogue.\nNon : enregistrer les "
                               "unités comme non remises en stock.")
                    .arg(qs(m_lignes[i].nom)));
        // Each entry is the sale item's id, the quantity returned now, and whether those units go
        // back in stock.
        lignes.push_back({m_lignes[i].sale_item_id, m_quantites[i]->value(), en_stock});
    }
    // A blank or whitespace-only reason is sent as no reason (nullopt).
    const std::string motif = texte::trim(ss(m_motif->text()));
    std::int64_t id = 0;
    try {
        // Only the first member of the returned pair, the new return's id, is kept.
        id = retours::enregistrer_retour(
                 m_sale_id, lignes, ss(m_mode->currentText()), m_user.auteur(),
                 motif.empty() ? std::nullopt : std::optional<std::string>(motif))
                 .first;
    } catch (const std::exception& e) {
        // On failure nothing is emitted and the dialog stays open, so the user can change the
        // entries and try again.
        boites::erreur(this, QStringLiteral("Retour impossible"), QString::fromUtf8(e.what()));
        return;
    }
    // Emitted before accept(), which closes a dialog set to delete itself, so receivers run while
    // it still exists.
    emit enregistre(id);
    accept();
    // Printed off the window's thread; a failure is said over the window that opened this.
    QWidget* parent = parentWidget();
    // The parent window, or the application when there is none, is given as context instead of
    // this dialog, which has just closed. The lambdas capture only id and parent, never this.
    en_arriere_plan<std::optional<std::string>>(
        parent ? static_cast<QObject*>(parent) : qApp,
        [id] {
            // echec_impression turns the print attempt into an optional reason, which the callback
            // below reads as a failure when it is set.
            return ticket::echec_impression([&] {
                // Cash given back opens the drawer.
                const auto retour = retours::detail_retour(id).retour;
                // The last argument opens the drawer only for a cash refund. If the return cannot
                // be read back (retour empty), the receipt prints without opening it.
                return escpos::imprimer(
                    retours::generer_ticket_retour(id),
                    [id](const escpos::Reglages& r) { return escpos::ticket_retour(id, r); },
                    "le ticket", retour && retour->mode_remboursement == paiements::ESPECES);
            });
        },
        [parent, id](std::optional<std::string> raison) {
            // The return is already stored, so a print failure is only reported, over the parent,
            // with the return's number R-<id>.
            if (raison)
                boites::erreur(parent, QStringLiteral("Erreur"),
                               QStringLiteral("Retour R-%1 enregistré, mais le ticket n'a pas pu "
                                              "être imprimé : %2")
                                   .arg(id)
                                   .arg(qs(*raison)));
        });
}

}  // namespace ui
