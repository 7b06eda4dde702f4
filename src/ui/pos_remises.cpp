// The till's prices: a discount on the selected line or the whole ticket, wholesale
// prices, and the administrator who authorises, in the panel, what the cashier may not
// grant alone.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "base/config.h"
#include "base/erreurs.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

// Builds the discount part of the checkout panel and runs it: an entry that opens for the selected
// cart line or the whole ticket, and a block where an administrator's name and password are
// checked. ouvrir_remise pre-fills the entry with the discount already set and records its target
// in m_remise_ligne, which appliquer_remise reads to set the typed discount on that line or on the
// ticket. maj_remises rebuilds the summary text and shows the authorisation block while the cart
// gives a reason and nothing authorises it. An authorisation from autoriser holds only while
// signature_panier returns the string recorded at the grant.
QWidget* POSView::construire_remises(QWidget* panneau) {
    auto* bloc = new QWidget(panneau);
    auto* pile = pile_verticale(bloc);
    auto large = [](int haut, int bas) { return cotes(20, 20, haut, bas); };

    // Empty and shown only when maj_remises has at least one line to put in it: wholesale mode,
    // the gross before discount, the ticket's discount or the total discount.
    m_remise_info = libelle(bloc, {}, 0, false, "discret");
    m_remise_info->setObjectName("label_remise");
    m_remise_info->setAlignment(Qt::AlignCenter);
    m_remise_info->setWordWrap(true);
    empiler(pile, m_remise_info, large(0, 6), Placement::remplir);

    m_zone_remise = new QWidget(bloc);
    m_zone_remise->setObjectName("zone_remise");
    auto* remise = pile_verticale(m_zone_remise);
    m_titre_remise = libelle(m_zone_remise, {}, 0, true);
    m_titre_remise->setObjectName("titre_remise");
    m_titre_remise->setWordWrap(true);
    empiler(remise, m_titre_remise, large(0, 4), Placement::remplir);
    m_entree_remise = entree(m_zone_remise, QStringLiteral("500 ou 10 %  (vide : aucune)"), 34);
    m_entree_remise->setObjectName("entree_remise");
    m_entree_remise->setAlignment(Qt::AlignCenter);
    m_entree_remise->setToolTip(QStringLiteral("Entrée applique, Échap annule"));
    m_titre_remise->setBuddy(m_entree_remise);
    empiler(remise, m_entree_remise, large(0, 8), Placement::remplir);
    empiler(pile, m_zone_remise, {}, Placement::remplir);
    // Hidden until ouvrir_remise shows it; a successful appliquer_remise, Escape or
    // remettre_a_zero hides it again.
    m_zone_remise->hide();

    m_zone_autorisation = new QWidget(bloc);
    m_zone_autorisation->setObjectName("zone_autorisation");
    auto* autorisation = pile_verticale(m_zone_autorisation);
    m_motif = libelle(m_zone_autorisation, {}, 0, false, "alerte");
    m_motif->setObjectName("motif_autorisation");
    m_motif->setWordWrap(true);
    empiler(autorisation, m_motif, large(0, 4), Placement::remplir);
    m_admin = entree(m_zone_autorisation, QStringLiteral("Administrateur"), 30);
    m_admin->setObjectName("entree_admin");
    m_admin->setAccessibleName(QStringLiteral("Administrateur"));
    empiler(autorisation, m_admin, large(0, 4), Placement::remplir);
    m_admin_mdp = entree(m_zone_autorisation, QStringLiteral("Mot de passe"), 30);
    m_admin_mdp->setObjectName("entree_admin_mdp");
    m_admin_mdp->setAccessibleName(QStringLiteral("Mot de passe"));
    m_admin_mdp->setEchoMode(QLineEdit::Password);
    empiler(autorisation, m_admin_mdp, large(0, 4), Placement::remplir);
    auto* autoriser_b =
        bouton(m_zone_autorisation, QStringLiteral("Autoriser  (Entrée)"), "neutre");
    autoriser_b->setObjectName("bouton_autoriser");
    empiler(autorisation, autoriser_b, large(0, 8), Placement::remplir);
    empiler(pile, m_zone_autorisation, {}, Placement::remplir);
    m_zone_autorisation->hide();

    connect(m_entree_remise, &QLineEdit::returnPressed, this,
            protege(this, [this] { appliquer_remise(); }));
    // A widget shortcut fires only while the discount entry itself has focus, so Escape elsewhere
    // keeps its usual meaning; closing this way leaves the cart's discounts untouched.
    auto* echap = new QShortcut(QKeySequence(Qt::Key_Escape), m_entree_remise, nullptr, nullptr,
                                Qt::WidgetShortcut);
    connect(echap, &QShortcut::activated, this, [this] {
        m_zone_remise->hide();
        m_scan->setFocus();
    });
    connect(m_admin, &QLineEdit::returnPressed, m_admin_mdp, [this] { m_admin_mdp->setFocus(); });
    connect(m_admin_mdp, &QLineEdit::returnPressed, this, protege(this, [this] { autoriser(); }));
    connect(autoriser_b, &QPushButton::clicked, this, protege(this, [this] { autoriser(); }));
    return bloc;
}

void POSView::ouvrir_remise(bool ticket) {
    effacer_message();
    // Cleared first, so a ticket discount or a refused opening never keeps the line chosen
    // earlier.
    m_remise_ligne.reset();
    QString actuelle;
    if (ticket) {
        if (m_panier.vide()) {
            avertir(QStringLiteral("Remise"), QStringLiteral("Le panier est vide."));
            return;
        }
        m_titre_remise->setText(QStringLiteral("Remise sur le ticket"));
        actuelle = qs(remises::ecrire_remise(m_panier.remise_ticket()));
    } else {
        std::optional<std::int64_t> id = m_table->id_selectionne();
        const panier::EntreePanier* e = id ? m_panier.entree(*id) : nullptr;
        if (!e) {
            avertir(QStringLiteral("Remise"),
                    QStringLiteral("Choisissez d'abord une ligne du panier."));
            return;
        }
        m_remise_ligne = id;
        m_titre_remise->setText(QStringLiteral("Remise sur « %1 »").arg(qs(e->produit.nom)));
        actuelle = qs(remises::ecrire_remise(e->remise));
    }
    // Typed again as it would be read: "1 500 FCFA" reads back without its currency.
    actuelle.remove(QStringLiteral(" ") + qs(config::DEVISE));
    m_entree_remise->setText(actuelle);
    m_entree_remise->selectAll();
    m_zone_remise->show();
    m_entree_remise->setFocus(Qt::ShortcutFocusReason);
}

// Reads the entry and sets the discount on the line ouvrir_remise remembered, or on the ticket
// when none is. A business error from reading or setting leaves the entry open and selected, with
// the reason in the strip; only success hides it, refreshes and returns the keyboard to the scan
// entry.
void POSView::appliquer_remise() {
    effacer_message();
    try {
        const remises::Remise r = remises::lire_remise(ss(m_entree_remise->text()));
        if (m_remise_ligne)
            m_panier.fixer_remise(*m_remise_ligne, r);
        else
            m_panier.fixer_remise_ticket(r);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Remise"), qs(e.what()));
        m_entree_remise->setFocus();
        m_entree_remise->selectAll();
        return;
    }
    m_zone_remise->hide();
    rafraichir();
    m_scan->setFocus();
}

// The button's checked state is set from the cart after the toggle, so it agrees with the cart
// whether a click or F10 asked, and F10 never touches the button.
void POSView::basculer_gros() {
    effacer_message();
    m_panier.passer_en_gros(!m_panier.gros());
    m_gros->setChecked(m_panier.gros());
    rafraichir();
}

// On failure the name stays and the keyboard goes back to the password; on success both fields are
// emptied and the authorisation is tied to the cart as it stands.
void POSView::autoriser() {
    effacer_message();
    const std::string nom = ss(m_admin->text());
    const std::string mdp = ss(m_admin_mdp->text());
    m_admin_mdp->clear();  // never left in the panel, whatever the outcome
    try {
        m_autorisation = remises::autoriser(nom, mdp);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Autorisation"), qs(e.what()));
        m_admin_mdp->setFocus();
        return;
    }
    // Taken after the grant: maj_remises drops the authorisation as soon as the cart no longer
    // gives this same string.
    m_signature_autorisee = signature_panier();
    m_admin->clear();
    maj_remises();
    m_scan->setFocus();
}

// Writes the cart's pricing as one string: G for wholesale or D, then each sale line's product id,
// quantity, unit price and discount, then the ticket discount. Retail with product 12 three times
// reads D;12x3@…-…|…, with the numbers written by config::fixe; any change of mode, line,
// quantity, price or discount changes the string.
std::string POSView::signature_panier() const {
    std::string s = m_panier.gros() ? "G" : "D";
    for (const sales::LignePanier& l : m_panier.lignes_vente())
        s += ";" + std::to_string(l.product_id) + "x" + std::to_string(l.quantite) + "@" +
             config::fixe(l.prix_unitaire, 6) + "-" + config::fixe(l.remise, 6);
    return s + "|" + config::fixe(m_panier.conditions().remise_ticket, 6);
}

void POSView::maj_remises() {
    const remises::Tarif t = m_panier.tarif();
    QStringList infos;
    if (m_panier.gros())
        infos << QStringLiteral("Prix de gros");
    const double remise = t.remise_lignes + t.remise_ticket;
    if (remise > 0) {
        infos << QStringLiteral("Avant remise : %1").arg(qs(config::format_prix(t.brut)));
        if (t.remise_ticket > 0)
            infos << QStringLiteral("Remise ticket (%1) : −%2")
                         .arg(qs(remises::ecrire_remise(m_panier.remise_ticket())),
                              qs(config::format_prix(t.remise_ticket)));
        infos << QStringLiteral("Remise totale : −%1").arg(qs(config::format_prix(remise)));
    }
    // An authorisation holds for the cart it was given for.
    if (m_autorisation && signature_panier() != m_signature_autorisee)
        m_autorisation.reset();
    // Asked with m_limite, which on_show reads from the cashier's role; a stale authorisation was
    // dropped just above, so a changed cart shows the block again.
    const std::optional<std::string> motif = m_panier.motif_autorisation(m_limite);
    if (motif && m_autorisation)
        infos << QStringLiteral("Autorisée par %1").arg(qs(m_autorisation->par()));
    m_remise_info->setText(infos.join('\n'));
    m_remise_info->setVisible(!infos.isEmpty());
    m_motif->setText(motif ? qs(*motif) : QString());
    // Shown exactly when there is a reason and nothing authorises it; once authorised, the summary
    // names the administrator instead.
    m_zone_autorisation->setVisible(motif && !m_autorisation);
}

}  // namespace ui
