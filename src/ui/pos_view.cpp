/*
 * The till's main view: it builds the scan strip, the cart table with its line and price buttons,
 * and a scrolling checkout panel, then ties buttons and function keys to the cart's operations.
 * Each change goes to m_panier, which ModelePanier also reads, and ends in rafraichir, which
 * reloads the table, the total and article count, the discount summary and the checkout state in
 * m_reglement. Warnings share one strip, written by avertir and cleared by effacer_message at the
 * start of most actions. After most actions the keyboard goes back to the scan entry, and an
 * application-wide event filter is installed so scanner keys are caught wherever they land.
 */
#include "ui/pos_view.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/catalogue.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "ui/changes_notifier.h"
#include "ui/pos_clients.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

// Reads the cart through a const reference, so each reload shows the cart as it is now; the cart
// must outlive the model, as POSView's own m_panier does. texte answers for the columns Sku to
// SousTotal, one per heading here.
ModelePanier::ModelePanier(QObject* parent, const panier::Panier& panier)
    : ModeleTable(parent, {{"SKU", 90, Qt::AlignHCenter},
                           {"Article", 220, Qt::AlignLeft},
                           {"Prix U.", 80, Qt::AlignRight},
                           {"Qté", 50, Qt::AlignHCenter},
                           {"Remise", 90, Qt::AlignRight},
                           {"Sous-total", 100, Qt::AlignRight}}),
      m_panier(panier) {}

// The unit price is asked of m_panier.prix rather than read from the product, so a wholesale cart
// shows its own prices.
QString ModelePanier::texte(const panier::EntreePanier& e, int colonne) const {
    switch (colonne) {
        case Sku:
            return qs(e.produit.sku);
        case Article:
            return qs(e.produit.nom);
        case PrixUnitaire:
            return qs(config::format_nombre(m_panier.prix(e)));
        case Quantite:
            return QString::number(e.quantite);
        // Blank for a line without a discount. Otherwise it is the amount remises::montant takes
        // from the line's gross, shown negative; a percentage also adds ecrire_remise's text in
        // brackets, so 10 % on 2 × 1000 shows minus what montant takes from 2000, then the written
        // percentage.
        case Remise: {
            if (e.remise.vide())
                return {};
            const double brut = static_cast<double>(e.quantite) * m_panier.prix(e);
            QString t = qs(config::format_nombre(-remises::montant(e.remise, brut)));
            if (e.remise.type == remises::Remise::Type::pourcentage)
                t += QStringLiteral(" (%1)").arg(qs(remises::ecrire_remise(e.remise)));
            return t;
        }
        case SousTotal: {
            // The line after its own discount; the ticket's shows under the total.
            const double brut = static_cast<double>(e.quantite) * m_panier.prix(e);
            // Gross minus the same line discount the Remise column computes, from the same calls,
            // so the two columns agree for a line.
            return qs(config::format_nombre(brut - remises::montant(e.remise, brut)));
        }
    }
    return {};
}

// Construction order matters: construire_scan and construire_panneau create m_scan, m_paiement,
// m_recu, m_liste and the buttons found later by name, so both run before the connections that use
// them.
POSView::POSView(QWidget* parent, const auth::Utilisateur& user) : Vue(parent), m_user(user) {
    setObjectName("vue_caisse");
    // The cart's caps follow what the other tills sell, seen or not.
    sur_stock_ou_catalogue(
        this, [this] { relire_stocks(); }, true);
    // Two columns, the cart three parts to the panel's one; row 1, holding the table, takes the
    // spare height.
    auto* g = grille(this);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);

    auto* titre = libelle(this, QStringLiteral("Caisse"), 24, true);
    placer(g, titre, 0, 0, {}, Placement::gauche, false, 1, 2);

    // Title, scan area and drawer buttons share row 0 across both columns, told apart only by
    // placement and margins.
    placer(g, construire_scan(), 0, 0, {0, 34, 0, 10}, Placement::remplir, false, 1, 2);

    // The drawer's own actions, on the title's line.
    auto* tiroir = cadre(this);
    auto* rang_tiroir = rangee(tiroir);
    auto* mouvement = bouton(tiroir, QStringLiteral("Entrée / sortie de caisse  (F6)"), "neutre");
    mouvement->setObjectName("bouton_mouvement_caisse");
    auto* ouvrir = bouton(tiroir, QStringLiteral("Ouvrir le tiroir  (Maj+F6)"), "neutre");
    ouvrir->setObjectName("bouton_ouvrir_tiroir");
    auto* cloture = bouton(tiroir, QStringLiteral("Clôturer la caisse  (F8)"), "neutre");
    cloture->setObjectName("bouton_cloture");
    // Each drawer button gets the same height and a gap of 6 before it in the row.
    for (QPushButton* b : {mouvement, ouvrir, cloture}) {
        b->setFixedHeight(28);
        rang_tiroir->addSpacing(6);
        rang_tiroir->addWidget(b);
    }
    placer(g, tiroir, 0, 0, {}, Placement::droite, false, 1, 2);

    // The model reads m_panier directly; rafraichir feeds it m_panier.entrees() after each change.
    m_modele = new ModelePanier(this, m_panier);
    m_table = new VueTable(this, m_modele);
    m_table->setObjectName("table_panier");
    m_table->barre_verticale();
    placer(g, m_table, 1, 0, {0, 0, 10, 0}, Placement::remplir, true);

    // The line's buttons, then the prices' on a row of their own: side by side they would
    // be squeezed past reading on a small till screen.
    auto* boutons_ligne = cadre(this);
    auto* pile_boutons = pile_verticale(boutons_ligne);
    auto* rangee_boutons = new QHBoxLayout;
    auto* rangee_prix = new QHBoxLayout;
    pile_boutons->addLayout(rangee_boutons);
    pile_boutons->addLayout(rangee_prix);
    auto* plus = bouton(boutons_ligne, QStringLiteral("＋ Qté"));
    plus->setObjectName("bouton_plus");
    plus->setFixedWidth(80);
    auto* moins = bouton(boutons_ligne, QStringLiteral("－ Qté"));
    moins->setObjectName("bouton_moins");
    moins->setFixedWidth(80);
    auto* retirer = bouton(boutons_ligne, QStringLiteral("Retirer"), "danger");
    retirer->setObjectName("bouton_retirer");
    retirer->setFixedWidth(90);
    auto* remise = bouton(boutons_ligne, QStringLiteral("Remise  (F9)"), "neutre");
    remise->setObjectName("bouton_remise");
    auto* remise_ticket =
        bouton(boutons_ligne, QStringLiteral("Remise ticket  (Maj+F9)"), "neutre");
    remise_ticket->setObjectName("bouton_remise_ticket");
    m_gros = bouton(boutons_ligne, QStringLiteral("Gros  (F10)"), "neutre");
    m_gros->setObjectName("bouton_gros");
    // Checkable so it shows wholesale mode; its state is set from the cart in basculer_gros and
    // cleared in remettre_a_zero, not left to the click.
    m_gros->setCheckable(true);
    for (QPushButton* b : {plus, moins, retirer})
        rangee_boutons->addLayout(entoure(b, cotes(4, 4)));
    for (QPushButton* b : {remise, remise_ticket, m_gros}) {
        // Never narrower than its text needs, so the shortcut in each label is not cut.
        b->setMinimumWidth(b->sizeHint().width());
        rangee_prix->addLayout(entoure(b, cotes(4, 4)));
    }
    rangee_boutons->addStretch(1);
    rangee_prix->addStretch(1);
    placer(g, boutons_ligne, 2, 0, vertical(8, 0), Placement::remplir);

    // The checkout panel fills column 1 from row 1 down across two rows, beside the table and the
    // line buttons.
    placer(g, construire_panneau(), 1, 1, {}, Placement::remplir, true, 2, 1);

    // Whatever the cashier did, the next scan goes to the scan entry.
    auto relier = [this](QPushButton* b, std::function<void()> fn) {
        // The discount and payment controls below are connected directly instead, since they leave
        // the keyboard in their own entries.
        connect(b, &QPushButton::clicked, this, protege(this, [this, fn] {
                    fn();
                    m_scan->setFocus();
                }));
    };
    // Buttons built in the panel are found by object name; renaming one there leaves findChild
    // with nothing and the button unconnected.
    relier(findChild<QPushButton*>("bouton_ajouter"), [this] { sur_scan(); });
    // Reprints, as an original, the sale whose ticket failed; the retry button is only shown after
    // imprimer has set m_a_reimprimer.
    relier(m_reessayer, [this] {
        if (m_a_reimprimer)
            imprimer(*m_a_reimprimer, false);
    });
    relier(plus, [this] { modifier_qte(1); });
    relier(moins, [this] { modifier_qte(-1); });
    relier(retirer, [this] { retirer_ligne(); });
    // The discount entry takes the keyboard: the button leaves it there.
    connect(remise, &QPushButton::clicked, this, protege(this, [this] { ouvrir_remise(false); }));
    connect(remise_ticket, &QPushButton::clicked, this,
            protege(this, [this] { ouvrir_remise(true); }));
    relier(m_gros, [this] { basculer_gros(); });
    relier(findChild<QPushButton*>("bouton_valider"), [this] { valider(); });
    relier(mouvement, [this] { mouvement_caisse(); });
    relier(ouvrir, [this] { ouvrir_tiroir(); });
    relier(cloture, [this] { cloturer_caisse(); });
    connect(findChild<QPushButton*>("bouton_ajouter_paiement"), &QPushButton::clicked, this,
            protege(this, [this] { ajouter_paiement(); }));
    connect(m_recu, &QLineEdit::returnPressed, this, protege(this, [this] { ajouter_paiement(); }));
    connect(m_reference, &QLineEdit::returnPressed, this,
            protege(this, [this] { ajouter_paiement(); }));
    // Delete removes a payment only while the payments list holds the keyboard, so Delete in an
    // entry still erases text.
    auto* suppr =
        new QShortcut(QKeySequence(Qt::Key_Delete), m_liste, nullptr, nullptr, Qt::WidgetShortcut);
    connect(suppr, &QShortcut::activated, this, protege(this, [this] { retirer_paiement(); }));
    // Shortcuts with a lambda each: the Shift variants and F10. They act while the keyboard is
    // anywhere in the view; F10 refocuses the scan entry itself because, unlike the Gros button,
    // it goes through no relier.
    for (auto [touche, fn] :
         {std::pair<QKeySequence, std::function<void()>>{QKeySequence(Qt::Key_F9),
                                                         [this] { ouvrir_remise(false); }},
          {QKeySequence(Qt::SHIFT | Qt::Key_F9), [this] { ouvrir_remise(true); }},
          {QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { ouvrir_tiroir(); }},
          {QKeySequence(Qt::SHIFT | Qt::Key_F7), [this] { reglement_client(); }},
          {QKeySequence(Qt::Key_F10), [this] {
               basculer_gros();
               m_scan->setFocus();
           }}}) {
        auto* raccourci =
            new QShortcut(touche, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(raccourci, &QShortcut::activated, this, protege(this, fn));
    }
    // Plain function keys mapped straight to member functions; the cast picks the no-argument form
    // of reprendre_ticket. These leave the keyboard where each function puts it.
    for (auto [touche, fn] :
         {std::pair<Qt::Key, void (POSView::*)()>{Qt::Key_F6, &POSView::mouvement_caisse},
          {Qt::Key_F7, &POSView::choisir_client},
          {Qt::Key_F8, &POSView::cloturer_caisse},
          {Qt::Key_F5, &POSView::mes_ventes},
          {Qt::Key_F11, &POSView::mettre_en_attente},
          {Qt::Key_F12, static_cast<void (POSView::*)()>(&POSView::reprendre_ticket)}}) {
        auto* raccourci = new QShortcut(QKeySequence(touche), this, nullptr, nullptr,
                                        Qt::WidgetWithChildrenShortcut);
        connect(raccourci, &QShortcut::activated, this,
                protege(this, [this, fn] { (this->*fn)(); }));
    }
    relier(findChild<QPushButton*>("bouton_vider"), [this] { vider(); });
    relier(findChild<QPushButton*>("bouton_reimprimer"), [this] { reimprimer(); });
    relier(findChild<QPushButton*>("bouton_attente"), [this] { mettre_en_attente(); });
    relier(findChild<QPushButton*>("bouton_reprendre_ticket"), [this] { reprendre_ticket(); });
    relier(findChild<QPushButton*>("bouton_mes_ventes"), [this] { mes_ventes(); });
    // sur_scan reads and clears the entry, then the entry keeps the keyboard for the next code.
    connect(m_scan, &QLineEdit::returnPressed, this, protege(this, [this] {
                sur_scan();
                m_scan->setFocus();
            }));
    // A single click selects a line but gives the keyboard straight back to the scan entry, so a
    // scan after choosing a line still lands there.
    connect(m_table, &QAbstractItemView::clicked, m_scan, [this] { m_scan->setFocus(); });
    // Only a double-click on the quantity column asks for a quantity; anywhere else it just
    // returns the keyboard to the scan entry.
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        proteger(this, [&] {
            if (i.column() == ModelePanier::Quantite)
                saisir_qte();
            m_scan->setFocus();
        });
    });
    // F3 takes the cashier from the scan to the payment modes without a walk through
    // every button.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr,
                             Qt::WidgetWithChildrenShortcut);
    // When the payment block is hidden, F3 goes to the cash-fund entry instead.
    connect(f3, &QShortcut::activated, m_paiement, [this] {
        (m_saisie->isHidden() ? static_cast<QWidget*>(m_fond) : m_paiement)
            ->setFocus(Qt::ShortcutFocusReason);
    });
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this, nullptr, nullptr,
                             Qt::WidgetWithChildrenShortcut);
    // F4 asks a quantity for the selected line; with none selected saisir_qte does nothing.
    connect(f4, &QShortcut::activated, this, protege(this, [this] {
                saisir_qte();
                m_scan->setFocus();
            }));
    // The panel's controls only hand their keys to the checkout state, then show it.
    connect(m_recu, &QLineEdit::textChanged, this, protege(this, [this] {
                m_reglement.taper_montant(ss(m_recu->text()));
                maj_paiements();
            }));
    connect(m_reference, &QLineEdit::textChanged, this,
            protege(this, [this] { m_reglement.taper_reference(ss(m_reference->text())); }));
    // The chosen mode goes to m_reglement by its text. If the mode now current is a credit mode
    // and no customer is set, the customer picker opens at once.
    connect(m_paiement, &QComboBox::currentIndexChanged, this, protege(this, [this] {
                m_reglement.choisir_mode(ss(m_paiement->currentText()));
                maj_paiements();
                // A sale on account first names its customer.
                for (const paiements::ModePaiement& m : m_reglement.modes())
                    if (m.credit && m.nom == m_reglement.mode() && !m_client_panel->client())
                        choisir_client();
            }));
    // Once a customer is chosen, the amount takes the keyboard; an authorisation given in the
    // customer panel goes straight to validating the sale.
    m_client_panel->sur_choix = [this] { m_recu->setFocus(); };
    m_client_panel->sur_autorisation = [this] { valider(); };
    connect(m_fond, &QLineEdit::returnPressed, this, protege(this, [this] { ouvrir_caisse(); }));
    connect(findChild<QPushButton*>("bouton_ouvrir_caisse"), &QPushButton::clicked, this,
            protege(this, [this] { ouvrir_caisse(); }));
    // A scanner types into whatever has the keyboard: its codes are caught on their way.
    qApp->installEventFilter(this);
    // Modes are loaded and a fresh sale begun before the first rafraichir, so the total it passes
    // to m_reglement lands in a new checkout state.
    charger_modes();
    m_reglement.nouvelle_vente();
    rafraichir();
}

// The scan entry with its Ajouter button on one row, and below it the message strip with title,
// text and retry button, hidden until avertir shows it.
QWidget* POSView::construire_scan() {
    auto* zone_scan = cadre(this);
    auto* pile = pile_verticale(zone_scan);
    auto* ligne = new QHBoxLayout;
    pile->addLayout(ligne);
    m_scan = entree(zone_scan,
                    QStringLiteral("📷  Scannez un QR code ou saisissez un SKU puis Entrée…"), 46);
    m_scan->setObjectName("entree_scan");
    police(m_scan, 16);
    auto* ajouter = bouton(zone_scan, QStringLiteral("Ajouter"));
    ajouter->setObjectName("bouton_ajouter");
    ajouter->setFixedSize(110, 46);
    ligne->addWidget(m_scan, 1);
    ligne->addSpacing(8);
    ligne->addWidget(ajouter);

    m_bandeau = cadre(zone_scan);
    m_bandeau->setObjectName("bandeau");
    auto* rang = rangee(m_bandeau);
    m_message_titre = libelle(m_bandeau, {}, 0, true, "alerte");
    m_message_titre->setObjectName("message_titre");
    m_message = libelle(m_bandeau, {}, 0, false, "alerte");
    m_message->setObjectName("message");
    m_message->setWordWrap(true);
    m_reessayer = bouton(m_bandeau, QStringLiteral("Réessayer"));
    m_reessayer->setObjectName("bouton_reessayer");
    m_reessayer->setFocusPolicy(Qt::NoFocus);  // the scan entry keeps the keyboard
    rang->addWidget(m_message_titre);
    rang->addSpacing(8);
    rang->addWidget(m_message, 1);
    rang->addWidget(m_reessayer);
    m_reessayer->hide();
    pile->addSpacing(6);
    pile->addWidget(m_bandeau);
    m_bandeau->hide();
    return zone_scan;
}

// Shows one message at a time, replacing the last, and always hides the retry button; imprimer
// shows it again after calling this. bip rings the system bell.
void POSView::avertir(const QString& titre, const QString& texte, bool bip) {
    m_message_titre->setText(titre);
    m_message->setText(texte);
    m_reessayer->hide();
    m_bandeau->show();
    if (bip)
        QApplication::beep();
}

// Clears the strip before an action, except while the server is reported lost: then the loss
// message is put back. Either way the pending reprint is forgotten, so a retry never outlives its
// message.
void POSView::effacer_message() {
    // Until the server answers, the strip keeps saying it cannot be reached.
    if (m_serveur_perdu) {
        signaler_serveur_perdu();
        m_a_reimprimer.reset();
        return;
    }
    m_bandeau->hide();
    m_message_titre->clear();
    m_message->clear();
    m_reessayer->hide();
    m_a_reimprimer.reset();
}

QWidget* POSView::construire_panneau() {
    // It scrolls rather than crushing its controls in a small window.
    QFrame* panneau = nullptr;
    QScrollArea* zone = zone_defilante(this, &panneau, "cadre");
    zone->setObjectName("zone_paiement");
    zone->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control
    // Whatever takes the keyboard in the panel (Tab or the panel itself) is scrolled to.
    connect(qApp, &QApplication::focusChanged, zone, [zone](QWidget*, QWidget* maintenant) {
        if (maintenant && zone->widget()->isAncestorOf(maintenant))
            zone->ensureWidgetVisible(maintenant);
    });
    auto* pile = pile_verticale(panneau);
    auto large = [](int haut, int bas) { return cotes(20, 20, haut, bas); };
    // A part of the panel shown or hidden as a whole.
    auto bloc = [panneau, pile](QWidget*& w, const char* nom) {
        w = new QWidget(panneau);
        w->setObjectName(nom);
        pile->addWidget(w);
        return pile_verticale(w);
    };

    // An amount typed in the panel, centred under the label that names it.
    auto champ_montant = [&](QWidget* parent, QVBoxLayout* bloc_pile, QLabel* titre,
                             const char* nom) {
        QLineEdit* e = entree(parent, QStringLiteral("0"), 34);
        e->setObjectName(nom);
        e->setAlignment(Qt::AlignCenter);
        titre->setBuddy(e);
        empiler(bloc_pile, e, large(0, 6), Placement::remplir);
        return e;
    };

    empiler(pile, libelle(panneau, QStringLiteral("TOTAL"), 14, true), vertical(8, 0));
    m_total = libelle(panneau, {}, 34, true);
    m_total->setObjectName("label_total");
    empiler(pile, m_total, vertical(0, 0));
    m_articles = libelle(panneau, {}, 0, false, "discret");
    m_articles->setObjectName("label_articles");
    empiler(pile, m_articles, vertical(0, 6));
    // The discount summary, entry and authorisation sit between the article count and the payment
    // controls.
    empiler(pile, construire_remises(panneau), {}, Placement::remplir);

    // While the cashier's drawer is closed, its opening takes the payment controls' place.
    auto* ouverture = bloc(m_ouverture, "zone_ouverture");
    empiler(ouverture, libelle(m_ouverture, QStringLiteral("Ouverture de la caisse"), 14, true),
            vertical(4, 4));
    auto* invite =
        libelle(m_ouverture, QStringLiteral("Fond de caisse (espèces du tiroir ; vide : 0)"));
    invite->setWordWrap(true);
    empiler(ouverture, invite, large(0, 4), Placement::remplir);
    m_fond = champ_montant(m_ouverture, ouverture, invite, "entree_fond");
    auto* ouvrir = bouton(m_ouverture, QStringLiteral("Ouvrir la caisse  (Entrée)"), "succes");
    ouvrir->setObjectName("bouton_ouvrir_caisse");
    empiler(ouverture, ouvrir, large(0, 8), Placement::remplir);
    m_ouverture->hide();

    auto* saisie = bloc(m_saisie, "zone_saisie");
    auto* titre_paiement = libelle(m_saisie, QStringLiteral("Mode de paiement"));
    empiler(saisie, titre_paiement, vertical(0, 4));
    m_paiement = new QComboBox(m_saisie);
    m_paiement->setObjectName("menu_paiement");
    m_paiement->setToolTip(QStringLiteral("F3"));
    titre_paiement->setBuddy(m_paiement);
    empiler(saisie, m_paiement, large(0, 6), Placement::remplir);

    m_reference = entree(m_saisie, QStringLiteral("Référence de la transaction"), 34);
    m_reference->setObjectName("entree_reference");
    m_reference->setAccessibleName(QStringLiteral("Référence de la transaction"));
    empiler(saisie, m_reference, large(0, 6), Placement::remplir);

    auto* titre_recu = libelle(m_saisie, QStringLiteral("Montant  (vide : le reste à payer)"));
    empiler(saisie, titre_recu, vertical(0, 4));
    m_recu = champ_montant(m_saisie, saisie, titre_recu, "entree_recu");
    auto* ajouter = bouton(m_saisie, QStringLiteral("Ajouter le paiement  (Entrée)"), "neutre");
    ajouter->setObjectName("bouton_ajouter_paiement");
    empiler(saisie, ajouter, large(0, 6), Placement::remplir);
    m_client_panel = new ClientPanel(m_saisie);
    empiler(saisie, m_client_panel, large(0, 6), Placement::remplir);

    // The payments entered and what they leave; after a sale, its result in their place.
    auto* suivi = bloc(m_suivi, "zone_suivi");
    m_liste = new QListWidget(m_suivi);
    m_liste->setObjectName("liste_paiements");
    m_liste->setToolTip(QStringLiteral("Suppr retire le paiement sélectionné"));
    // A fixed height keeps the panel from growing with each payment; the list scrolls instead.
    m_liste->setFixedHeight(58);
    // The panel is narrow: a long reference wraps rather than hiding the amount.
    m_liste->setWordWrap(true);
    m_liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    empiler(suivi, m_liste, large(0, 4), Placement::remplir);
    m_reste = libelle(m_suivi, {}, 14, true);
    m_reste->setObjectName("label_reste");
    empiler(suivi, m_reste, vertical(0, 2));
    m_monnaie = libelle(m_suivi, {}, 16, true);
    m_monnaie->setObjectName("label_monnaie");
    empiler(suivi, m_monnaie, vertical(0, 8));

    // Starts hidden; ajouter_au_panier hides it again through cacher_resultat.
    m_resultat = cadre(panneau, "panneau");
    m_resultat->setObjectName("resultat_vente");
    auto* resultat = pile_verticale(m_resultat);
    m_resultat_titre = libelle(m_resultat, {}, 14, true, "succes");
    m_resultat_titre->setObjectName("resultat_titre");
    empiler(resultat, m_resultat_titre, vertical(6, 2));
    m_resultat_details = libelle(m_resultat);
    m_resultat_details->setObjectName("resultat_details");
    m_resultat_details->setAlignment(Qt::AlignCenter);
    m_resultat_details->setWordWrap(true);
    empiler(resultat, m_resultat_details, cotes(8, 8, 0, 2), Placement::remplir);
    m_resultat_rendre = libelle(m_resultat, QStringLiteral("Monnaie à rendre"), 13, true);
    m_resultat_rendre->setObjectName("resultat_rendre");
    empiler(resultat, m_resultat_rendre, vertical(2, 0));
    m_resultat_monnaie = libelle(m_resultat, {}, 26, true, "succes");
    m_resultat_monnaie->setObjectName("resultat_monnaie");
    m_resultat_monnaie->setAlignment(Qt::AlignCenter);
    m_resultat_monnaie->setWordWrap(true);
    empiler(resultat, m_resultat_monnaie, cotes(8, 8, 0, 6), Placement::remplir);
    empiler(pile, m_resultat, large(0, 8), Placement::remplir);
    m_resultat->hide();

    auto* valider = bouton(panneau, QStringLiteral("✓  Valider la vente  (F2)"), "succes");
    valider->setObjectName("bouton_valider");
    valider->setFixedHeight(46);
    police(valider, 16, true);
    empiler(pile, valider, large(0, 6), Placement::remplir);
    auto* vider = bouton(panneau, QStringLiteral("Vider le panier"), "neutre");
    vider->setObjectName("bouton_vider");
    vider->setFixedHeight(32);
    empiler(pile, vider, large(0, 6), Placement::remplir);
    auto* reimprimer =
        bouton(panneau, QStringLiteral("🖨  Réimprimer dernier ticket"), "neutre");
    reimprimer->setObjectName("bouton_reimprimer");
    reimprimer->setFixedHeight(32);
    empiler(pile, reimprimer, large(0, 10), Placement::remplir);
    ajouter_boutons_attente(panneau, pile);
    ajouter_bouton_reglement(panneau, pile);
    pile->addStretch(1);
    // As wide as its controls: only the height scrolls.
    zone->setMinimumWidth(panneau->minimumSizeHint().width() +
                          zone->verticalScrollBar()->sizeHint().width());
    return zone;
}

// Runs on each showing: the discount limit is reread from the user's role, payment modes and the
// default are reloaded into m_reglement, then maj_caisse runs.
void POSView::on_show() {
    m_limite = remises::remise_maximale(m_user.role);
    signaler(
        m_reglement.changer_modes(paiements::lister_modes(true), paiements::mode_par_defaut()));
    maj_paiements();
    m_scan->setFocus();
    maj_caisse();
    // m_f2_lie keeps repeated showings from adding a second F2 shortcut; the shortcut is made only
    // when this view is its own top-level window.
    if (!m_f2_lie && window() == this) {
        // In a main window, F2 is the window's (it brings the checkout first).
        auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
        connect(f2, &QShortcut::activated, this, protege(this, [this] { valider(); }));
        m_f2_lie = true;
    }
}

// The entry is cleared before the code is handled, so a refused code never stays to be sent again
// with the next scan.
void POSView::sur_scan() {
    std::string code = ss(m_scan->text());
    m_scan->clear();
    sans_serveur_perdu([&] { traiter_code(std::move(code)); });
}

// Dispatches on what panier::lire_scan makes of the code: nothing for an empty code; a warning for
// an unreadable sale reference, a missing product or one out of stock; the sale's details for a
// sale code; and an addition for a product, with scan.quantite as the count.
void POSView::traiter_code(std::string code) {
    effacer_message();
    const panier::Scan scan = panier::lire_scan(code);
    switch (scan.sens) {
        case panier::Scan::Sens::vide:
            return;
        case panier::Scan::Sens::reference_illisible:
            avertir(QStringLiteral("QR invalide"),
                    QStringLiteral("Référence de vente illisible : %1.").arg(qs(scan.code)));
            return;
        case panier::Scan::Sens::vente:
            (new SaleDetailsDialog(this, *scan.sale_id, m_user))->open();
            return;
        case panier::Scan::Sens::introuvable:
            avertir(QStringLiteral("Introuvable"),
                    QStringLiteral("Aucun produit pour le code « %1 ».").arg(qs(scan.code)));
            return;
        case panier::Scan::Sens::rupture:
            avertir(QStringLiteral("Rupture"), QStringLiteral("« %1 » est en rupture de stock.")
                                                   .arg(qs(scan.trouve->produit.nom)));
            return;
        case panier::Scan::Sens::produit:
            ajouter_au_panier(scan.trouve->produit, scan.quantite);
            // A store of an older release may give one code to several products: say which
            // one was taken, unless the cart already had something to say.
            if (auto avis = catalogue::avis_doublons(*scan.trouve); avis && m_bandeau->isHidden())
                avertir(QStringLiteral("Code en double"), qs(*avis));
            return;
    }
}

void POSView::ajouter_au_panier(const catalogue::Produit& p, std::int64_t n) {
    // The next customer's first item: the last sale's result has been read.
    cacher_resultat();
    // stock_max means the stock stopped the addition; the warning quotes p.quantite, the stock of
    // the product as passed in.
    if (m_panier.ajouter(p, n) == panier::Panier::Ajout::stock_max) {
        avertir(QStringLiteral("Stock"), QStringLiteral("Stock maximum atteint pour « %1 » (%2).")
                                             .arg(qs(p.nom))
                                             .arg(p.quantite));
    }
    rafraichir();
    // The line the scan added or raised, in view and selected, on a small screen too.
    if (m_panier.entree(p.id)) {
        m_table->selectionner({p.id});
        m_table->scrollTo(m_table->currentIndex());
    }
}

// Adds delta, 1 or -1 from the buttons, to the selected line; without a selection nothing happens.
// Past the stock the cart answers au_dela_du_stock and a warning is shown; the table is refreshed
// either way.
void POSView::modifier_qte(std::int64_t delta) {
    effacer_message();
    std::optional<std::int64_t> id = m_table->id_selectionne();
    if (!id)
        return;
    if (m_panier.modifier(*id, delta) == panier::Panier::Changement::au_dela_du_stock) {
        avertir(QStringLiteral("Stock"),
                QStringLiteral("Quantité supérieure au stock disponible."));
    }
    rafraichir();
}

// Asks a quantity for the selected line. A cancelled or blank answer changes nothing; a number
// outside 1 to QUANTITE_MAX is refused with a warning.
void POSView::saisir_qte() {
    effacer_message();
    std::optional<std::int64_t> id = m_table->id_selectionne();
    const panier::EntreePanier* e = id ? m_panier.entree(*id) : nullptr;
    if (!e)
        return;
    std::optional<QString> saisi =
        boites::saisie(this, QStringLiteral("Quantité"),
                       QStringLiteral("Quantité de « %1 » :").arg(qs(e->produit.nom)));
    if (!saisi || saisi->trimmed().isEmpty())
        return;
    std::int64_t quantite = 0;
    try {
        quantite = static_cast<std::int64_t>(
            config::lire_nombre(ss(*saisi), "Quantité", 1, config::QUANTITE_MAX, true));
    } catch (const ErreurMetier&) {
        avertir(QStringLiteral("Quantité"), QStringLiteral("La quantité doit être au moins 1."));
        return;
    }
    // Copied before the cart is changed: e points into the cart, and the name and stock are still
    // needed for the warning after fixer.
    const catalogue::Produit produit = e->produit;
    if (m_panier.fixer(*id, quantite) == panier::Panier::Saisie::au_dela_du_stock) {
        // Capped by the stock, as a scan is.
        m_panier.fixer(*id, produit.quantite);
        avertir(QStringLiteral("Stock"), QStringLiteral("Stock maximum atteint pour « %1 » (%2).")
                                             .arg(qs(produit.nom))
                                             .arg(produit.quantite));
    }
    rafraichir();
}

void POSView::retirer_ligne() {
    effacer_message();
    std::optional<std::int64_t> id = m_table->id_selectionne();
    if (!id)
        return;
    m_panier.retirer(*id);
    rafraichir();
}

// Runs when stock or catalogue change elsewhere. An empty cart is skipped; otherwise the cart
// rechecks its lines, the view refreshes, and only the first line found over stock is named.
void POSView::relire_stocks() {
    if (m_panier.vide())
        return;
    const std::vector<std::int64_t> au_dela = m_panier.relire_stocks();
    rafraichir();
    if (au_dela.empty())
        return;
    const panier::EntreePanier* e = m_panier.entree(au_dela.front());
    avertir(QStringLiteral("Stock"),
            QStringLiteral("Stock insuffisant pour « %1 » : vendu sur une autre caisse.")
                .arg(qs(e->produit.nom)));
}

// The one refresh after any cart change: table, total, article count, discount summary (which may
// drop a stale authorisation), then the new total to m_reglement and the payment display.
void POSView::rafraichir() {
    m_modele->recharger(m_panier.entrees());
    m_total->setText(qs(config::format_prix(m_panier.total())));
    m_articles->setText(QStringLiteral("%1 article(s)").arg(m_panier.articles()));
    maj_remises();
    signaler(m_reglement.changer_total(m_panier.total()));
    maj_paiements();
}

// sale_id and duplicata are captured by value for the background task; the second callable
// receives nothing on success or the failure's text.
void POSView::imprimer(std::int64_t sale_id, bool duplicata) {
    // Made and printed off the window's thread: the next customer's scans never wait for
    // the printer. Only a failure comes back, to the strip.
    en_arriere_plan<std::optional<std::string>>(
        this,
        [sale_id, duplicata] {
            return ticket::echec_impression(
                [&] { return ticket::imprimer_ticket(sale_id, duplicata); });
        },
        [this, sale_id](std::optional<std::string> raison) {
            if (!raison) {
                // A retry that worked: the strip no longer speaks of that receipt.
                if (m_a_reimprimer == sale_id)
                    effacer_message();
                return;
            }
            proteger(this, [&] {
                avertir(QStringLiteral("Ticket"),
                        QStringLiteral("Vente #%1 enregistrée, ticket non imprimé : %2")
                            .arg(sale_id)
                            .arg(qs(*raison)));
                // Remembered for the retry button; effacer_message forgets it at the next action.
                m_a_reimprimer = sale_id;
                m_reessayer->show();
            });
        });
}

// Asks for confirmation only when the cart holds something; an empty cart is reset at once.
void POSView::vider() {
    effacer_message();
    if (!m_panier.vide() &&
        !boites::oui_non(
            this, QStringLiteral("Vider le panier"),
            QStringLiteral("Vider le panier de ses %1 article(s) ?").arg(m_panier.articles()),
            true))
        return;
    remettre_a_zero();
}

// Ends every per-sale state together: cart, sale key, authorisation, open discount entry,
// wholesale button, checkout state and customer, then one refresh. One left out would carry into
// the next customer's sale.
void POSView::remettre_a_zero() {
    m_panier.vider();
    m_cle_vente.reset();
    m_autorisation.reset();
    m_zone_remise->hide();
    m_gros->setChecked(false);
    m_reglement.nouvelle_vente();
    m_client_panel->effacer();
    rafraichir();
}

// Printed with duplicata set, unlike the retry of a failed receipt.
void POSView::reimprimer() {
    effacer_message();
    // The last sale of the store, even one recorded before a restart or another login.
    std::optional<std::int64_t> derniere = sales::derniere_vente();
    if (!derniere) {
        boites::information(this, QStringLiteral("Aucun ticket"),
                            QStringLiteral("Aucune vente à réimprimer."));
        return;
    }
    imprimer(*derniere, true);
}

// Lets the window close on an empty cart. Otherwise the cashier must agree to empty it; a refusal
// keeps the view and its cart, and the scan entry gets the keyboard back.
bool POSView::peut_quitter() {
    if (m_panier.vide())
        return true;
    if (!boites::oui_non(this, QStringLiteral("Panier"),
                         QStringLiteral("Le panier contient %1 article(s). Le vider et quitter ?")
                             .arg(m_panier.articles()),
                         true)) {
        m_scan->setFocus();
        return false;
    }
    remettre_a_zero();
    return true;
}

}  // namespace ui
