#include "ui/pos_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <cmath>

#include "base/config.h"
#include "base/texte.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

const QStringList MODES_PAIEMENT = {"Espèces", "Carte", "Virement", "Autre"};

}  // namespace

ModelePanier::ModelePanier(QObject* parent)
    : ModeleTable(parent, {{"SKU", 90, Qt::AlignHCenter},
                           {"Article", 220, Qt::AlignLeft},
                           {"Prix U.", 80, Qt::AlignRight},
                           {"Qté", 50, Qt::AlignHCenter},
                           {"Sous-total", 100, Qt::AlignRight}}) {}

QString ModelePanier::texte(const panier::EntreePanier& e, int colonne) const {
    switch (colonne) {
        case Sku:
            return qs(e.produit.sku);
        case Article:
            return qs(e.produit.nom);
        case PrixUnitaire:
            return qs(config::format_nombre(e.produit.prix_vente));
        case Quantite:
            return QString::number(e.quantite);
        case SousTotal:
            return qs(
                config::format_nombre(static_cast<double>(e.quantite) * e.produit.prix_vente));
    }
    return {};
}

POSView::POSView(QWidget* parent, const auth::Utilisateur& user) : Vue(parent), m_user(user) {
    setObjectName("vue_caisse");
    auto* g = grille(this);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);

    auto* titre = libelle(this, QStringLiteral("Caisse"), 24, true);
    placer(g, titre, 0, 0, {}, Placement::gauche, false, 1, 2);

    auto* zone_scan = cadre(this);
    auto* ligne_scan = rangee(zone_scan);
    m_scan = entree(zone_scan,
                    QStringLiteral("📷  Scannez un QR code ou saisissez un SKU puis Entrée…"), 46);
    m_scan->setObjectName("entree_scan");
    police(m_scan, 16);
    auto* ajouter = bouton(zone_scan, QStringLiteral("Ajouter"));
    ajouter->setObjectName("bouton_ajouter");
    ajouter->setFixedSize(110, 46);
    ligne_scan->addWidget(m_scan, 1);
    ligne_scan->addSpacing(8);
    ligne_scan->addWidget(ajouter);
    placer(g, zone_scan, 0, 0, {0, 34, 0, 10}, Placement::remplir, false, 1, 2);

    m_modele = new ModelePanier(this);
    m_table = new VueTable(this, m_modele);
    m_table->setObjectName("table_panier");
    m_table->barre_verticale();
    placer(g, m_table, 1, 0, {0, 0, 10, 0}, Placement::remplir, true);

    auto* boutons_ligne = cadre(this);
    auto* rangee_boutons = rangee(boutons_ligne);
    auto* plus = bouton(boutons_ligne, QStringLiteral("＋ Qté"));
    plus->setObjectName("bouton_plus");
    plus->setFixedWidth(80);
    auto* moins = bouton(boutons_ligne, QStringLiteral("－ Qté"));
    moins->setObjectName("bouton_moins");
    moins->setFixedWidth(80);
    auto* retirer = bouton(boutons_ligne, QStringLiteral("Retirer"), "danger");
    retirer->setObjectName("bouton_retirer");
    retirer->setFixedWidth(90);
    for (QPushButton* b : {plus, moins, retirer})
        rangee_boutons->addLayout(entoure(b, cotes(4, 4)));
    rangee_boutons->addStretch(1);
    placer(g, boutons_ligne, 2, 0, vertical(8, 0), Placement::remplir);

    placer(g, construire_panneau(), 1, 1, {}, Placement::remplir, true, 2, 1);

    auto relier = [this](QPushButton* b, std::function<void()> fn) {
        connect(b, &QPushButton::clicked, this, protege(this, std::move(fn)));
    };
    relier(ajouter, [this] { sur_scan(); });
    relier(plus, [this] { modifier_qte(1); });
    relier(moins, [this] { modifier_qte(-1); });
    relier(retirer, [this] { retirer_ligne(); });
    relier(findChild<QPushButton*>("bouton_valider"), [this] { valider(); });
    relier(findChild<QPushButton*>("bouton_vider"), [this] { vider(); });
    relier(findChild<QPushButton*>("bouton_reimprimer"), [this] { reimprimer(); });
    connect(m_scan, &QLineEdit::returnPressed, this, protege(this, [this] { sur_scan(); }));
    connect(m_recu, &QLineEdit::textChanged, this, protege(this, [this] { calc_monnaie(); }));
    connect(m_paiement, &QComboBox::currentIndexChanged, this,
            protege(this, [this] { calc_monnaie(); }));
    rafraichir();
}

QWidget* POSView::construire_panneau() {
    auto* panneau = cadre(this, "cadre");
    auto* pile = pile_verticale(panneau);
    auto large = [](int haut, int bas) { return cotes(20, 20, haut, bas); };

    empiler(pile, libelle(panneau, QStringLiteral("TOTAL"), 14, true), vertical(24, 0));
    m_total = libelle(panneau, {}, 34, true);
    m_total->setObjectName("label_total");
    empiler(pile, m_total, vertical(2, 0));
    m_articles = libelle(panneau, {}, 0, false, "discret");
    m_articles->setObjectName("label_articles");
    empiler(pile, m_articles, vertical(0, 14));

    auto* titre_paiement = libelle(panneau, QStringLiteral("Mode de paiement"));
    empiler(pile, titre_paiement, vertical(0, 4));
    m_paiement = menu_options(panneau, MODES_PAIEMENT, MODES_PAIEMENT.front());
    m_paiement->setObjectName("menu_paiement");
    titre_paiement->setBuddy(m_paiement);
    empiler(pile, m_paiement, large(0, 10), Placement::remplir);

    auto* titre_recu = libelle(panneau, QStringLiteral("Montant reçu"));
    empiler(pile, titre_recu, vertical(0, 4));
    m_recu = entree(panneau, QStringLiteral("0"), 38);
    m_recu->setObjectName("entree_recu");
    m_recu->setAlignment(Qt::AlignCenter);
    titre_recu->setBuddy(m_recu);
    empiler(pile, m_recu, large(0, 8), Placement::remplir);
    m_monnaie = libelle(panneau, {}, 16, true);
    m_monnaie->setObjectName("label_monnaie");
    empiler(pile, m_monnaie, vertical(0, 12));

    auto* valider = bouton(panneau, QStringLiteral("✓  Valider la vente  (F2)"), "succes");
    valider->setObjectName("bouton_valider");
    valider->setFixedHeight(54);
    police(valider, 16, true);
    empiler(pile, valider, large(0, 8), Placement::remplir);
    auto* vider = bouton(panneau, QStringLiteral("Vider le panier"), "neutre");
    vider->setObjectName("bouton_vider");
    vider->setFixedHeight(40);
    empiler(pile, vider, large(0, 8), Placement::remplir);
    auto* reimprimer =
        bouton(panneau, QStringLiteral("🖨  Réimprimer dernier ticket"), "neutre");
    reimprimer->setObjectName("bouton_reimprimer");
    reimprimer->setFixedHeight(40);
    empiler(pile, reimprimer, large(0, 16), Placement::remplir);
    pile->addStretch(1);
    return panneau;
}

void POSView::on_show() {
    m_scan->setFocus();
    if (!m_f2_lie) {
        // On the window: F2 validates whichever of its sections is shown.
        auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), window());
        connect(f2, &QShortcut::activated, this, protege(this, [this] { valider(); }));
        m_f2_lie = true;
    }
}

void POSView::sur_scan() {
    std::string code = texte::trim(ss(m_scan->text()));
    m_scan->clear();
    if (code.empty())
        return;

    panier::detail::Reference ref = panier::detail::lire_reference(code);
    if (ref.est_reference) {
        if (!ref.sale_id) {
            boites::avertissement(
                this, QStringLiteral("QR invalide"),
                QStringLiteral("Référence de vente illisible : %1.").arg(qs(code)));
            return;
        }
        (new SaleDetailsDialog(this, *ref.sale_id))->open();
        return;
    }

    std::optional<models::Produit> p = models::produit_par_code(code);
    if (!p) {
        boites::avertissement(this, QStringLiteral("Introuvable"),
                              QStringLiteral("Aucun produit pour le code « %1 ».").arg(qs(code)));
    } else if (p->quantite <= 0) {
        boites::avertissement(this, QStringLiteral("Rupture"),
                              QStringLiteral("« %1 » est en rupture de stock.").arg(qs(p->nom)));
    } else {
        ajouter_au_panier(*p);
    }
    m_scan->setFocus();
}

void POSView::ajouter_au_panier(const models::Produit& p) {
    if (m_panier.ajouter(p) == panier::Panier::Ajout::stock_max) {
        boites::avertissement(this, QStringLiteral("Stock"),
                              QStringLiteral("Stock maximum atteint (%1).").arg(p.quantite));
    }
    rafraichir();
}

void POSView::modifier_qte(std::int64_t delta) {
    std::optional<std::int64_t> id = m_table->id_selectionne();
    if (!id)
        return;
    if (m_panier.modifier(*id, delta) == panier::Panier::Changement::au_dela_du_stock) {
        boites::avertissement(this, QStringLiteral("Stock"),
                              QStringLiteral("Quantité supérieure au stock disponible."));
    }
    rafraichir();
}

void POSView::retirer_ligne() {
    std::optional<std::int64_t> id = m_table->id_selectionne();
    if (!id)
        return;
    m_panier.retirer(*id);
    rafraichir();
}

void POSView::rafraichir() {
    m_modele->recharger(m_panier.entrees());
    m_total->setText(qs(config::format_prix(m_panier.total())));
    m_articles->setText(QStringLiteral("%1 article(s)").arg(m_panier.articles()));
    calc_monnaie();
}

void POSView::calc_monnaie() {
    panier::detail::Monnaie m = panier::detail::calc_monnaie(m_panier.total(), ss(m_recu->text()));
    m_monnaie->setText(qs(m.texte));
    const char* role = "discret";
    switch (m.etat) {
        case panier::detail::Monnaie::Etat::vide:
            role = "discret";
            break;
        case panier::detail::Monnaie::Etat::invalide:
            role = "alerte";
            break;
        case panier::detail::Monnaie::Etat::manque:
            role = "danger";
            break;
        case panier::detail::Monnaie::Etat::rendu:
            role = "succes";
            break;
    }
    if (m_monnaie->property("role").toString() != QLatin1String(role))
        set_role(m_monnaie, role);
}

void POSView::valider() {
    if (m_panier.vide()) {
        boites::information(this, QStringLiteral("Panier vide"),
                            QStringLiteral("Ajoutez au moins un article."));
        return;
    }
    std::vector<sales::LignePanier> lignes;
    for (const panier::EntreePanier& e : m_panier.entrees()) {
        lignes.push_back({e.produit.id, e.quantite, e.produit.prix_vente});
    }
    std::optional<std::string> vendeur;
    if (!m_user.nom_utilisateur.empty())
        vendeur = m_user.nom_utilisateur;
    std::string mode = ss(m_paiement->currentText());

    std::int64_t sale_id = 0;
    double total = 0.0;
    try {
        std::tie(sale_id, total) = sales::finaliser_vente(lignes, mode, vendeur);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    m_derniere_vente = sale_id;

    QStringList message = {QStringLiteral("Vente #%1 validée.").arg(sale_id),
                           QStringLiteral("Total : %1").arg(qs(config::format_prix(total))),
                           QStringLiteral("Paiement : %1").arg(qs(mode))};
    std::optional<double> recu = panier::detail::lire_montant(ss(m_recu->text()));
    if (recu && !std::isnan(*recu) && *recu - total >= 0) {
        message
            << QStringLiteral("Monnaie à rendre : %1").arg(qs(config::format_prix(*recu - total)));
    }

    // The sale is recorded: a receipt that fails never undoes it.
    QString echec_ticket;
    try {
        ticket::generer_et_imprimer(sale_id, config::IMPRIMER_TICKET_AUTO);
    } catch (const std::exception& e) {
        echec_ticket = QString::fromUtf8(e.what());
    } catch (...) {
        echec_ticket = QStringLiteral("erreur inattendue");
    }
    if (!echec_ticket.isNull()) {
        boites::avertissement(
            this, QStringLiteral("Ticket"),
            QStringLiteral("Vente enregistrée mais ticket non imprimé : %1").arg(echec_ticket));
    }
    boites::information(this, QStringLiteral("Vente enregistrée"), message.join('\n'));
    vider();
    m_scan->setFocus();
}

void POSView::vider() {
    m_panier.vider();
    m_recu->clear();
    rafraichir();
}

void POSView::reimprimer() {
    if (!m_derniere_vente) {
        boites::information(this, QStringLiteral("Aucun ticket"),
                            QStringLiteral("Aucune vente à réimprimer."));
        return;
    }
    try {
        ticket::generer_et_imprimer(*m_derniere_vente, true);
    } catch (const std::exception& e) {
        boites::erreur(
            this, QStringLiteral("Erreur"),
            QStringLiteral("Impression impossible : %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace ui
