#include "ui/pos_view.h"

#include "base/config.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "base/texte.h"

namespace ui {

using namespace toolkit;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

const QStringList MODES_PAIEMENT = {"Espèces", "Carte", "Virement", "Autre"};

}  // namespace

POSView::POSView(QWidget* parent, const auth::Utilisateur& user) : Vue(parent), current_user(user) {
    auto* g = grille(this);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);

    placer(g, (new Libelle(this, "Caisse", 24, true))->alignement(Qt::AlignLeft), 0, 0, {},
           Placement::gauche, false, 1, 2);

    auto* zone_scan = new Cadre(this);
    auto* ligne_scan = rangee(zone_scan);
    entree_scan = (new Entree(zone_scan, QStringLiteral("📷  Scannez un QR code ou saisissez un "
                                                        "SKU puis Entrée…")))
                      ->hauteur(46)
                      ->taille_police(16);
    bouton_ajouter =
        (new Bouton(zone_scan, "Ajouter", [this] { sur_scan(); }))->largeur(110)->hauteur(46);
    ligne_scan->addWidget(entree_scan, 1);
    ligne_scan->addSpacing(8);
    ligne_scan->addWidget(bouton_ajouter);
    placer(g, zone_scan, 0, 0, {0, 34, 0, 10}, Placement::remplir, false, 1, 2);

    table = new TableColonnes(this, {{"sku", "SKU", 90, Qt::AlignCenter},
                                     {"nom", "Article", 220, Qt::AlignLeft},
                                     {"prix", "Prix U.", 80, Qt::AlignCenter},
                                     {"qte", "Qté", 50, Qt::AlignCenter},
                                     {"soustotal", "Sous-total", 100, Qt::AlignCenter}});
    table->barre_verticale();
    placer(g, table, 1, 0, {0, 0, 10, 0}, Placement::remplir, true);

    auto* boutons_ligne = new Cadre(this);
    auto* rangee_boutons = rangee(boutons_ligne);
    bouton_plus = (new Bouton(boutons_ligne, QStringLiteral("＋ Qté"), [this] {
                      modifier_qte(1);
                  }))->largeur(80);
    bouton_moins = (new Bouton(boutons_ligne, QStringLiteral("－ Qté"), [this] {
                       modifier_qte(-1);
                   }))->largeur(80);
    bouton_retirer = (new Bouton(boutons_ligne, "Retirer", [this] { retirer_ligne(); }))
                         ->largeur(90)
                         ->couleurs("#b54343", "#933333");
    for (Bouton* b : {bouton_plus, bouton_moins, bouton_retirer}) {
        rangee_boutons->addLayout(entoure(b, cotes(4, 4)));
    }
    rangee_boutons->addStretch(1);
    placer(g, boutons_ligne, 2, 0, vertical(8, 0), Placement::remplir);

    placer(g, construire_panneau(), 1, 1, {}, Placement::remplir, true, 2, 1);

    lier_entree(entree_scan, [this] { sur_scan(); });
    lier_relachement(entree_recu, [this] { calc_monnaie(); });
    rafraichir();
}

QWidget* POSView::construire_panneau() {
    auto* panneau = new Cadre(this, Cadre::Fond::cadre);
    auto* pile = pile_verticale(panneau);
    auto large = [](int haut, int bas) { return cotes(20, 20, haut, bas); };

    empiler(pile, new Libelle(panneau, "TOTAL", 14, true), vertical(24, 0));
    label_total = new Libelle(panneau, {}, 34, true);
    empiler(pile, label_total, vertical(2, 0));
    label_articles = (new Libelle(panneau))->couleur(GRIS_TEXTE);
    empiler(pile, label_articles, vertical(0, 14));

    empiler(pile, new Libelle(panneau, "Mode de paiement"), vertical(0, 4));
    menu_paiement = new MenuOptions(panneau, MODES_PAIEMENT, MODES_PAIEMENT.front(),
                                    [this](const QString&) { calc_monnaie(); });
    empiler(pile, menu_paiement, large(0, 10), Placement::remplir);

    empiler(pile, new Libelle(panneau, "Montant reçu"), vertical(0, 4));
    entree_recu = (new Entree(panneau, "0"))->hauteur(38)->centree();
    empiler(pile, entree_recu, large(0, 8), Placement::remplir);
    label_monnaie = new Libelle(panneau, {}, 16, true);
    empiler(pile, label_monnaie, vertical(0, 12));

    bouton_valider =
        (new Bouton(panneau, QStringLiteral("✓  Valider la vente  (F2)"), [this] { valider(); }))
            ->hauteur(54)
            ->police(16, true)
            ->couleurs("#2e8b57", "#256e45");
    empiler(pile, bouton_valider, large(0, 8), Placement::remplir);
    bouton_vider = (new Bouton(panneau, "Vider le panier", [this] { vider(); }))
                       ->hauteur(40)
                       ->couleurs("gray40", "gray30");
    empiler(pile, bouton_vider, large(0, 8), Placement::remplir);
    bouton_reimprimer = (new Bouton(panneau, QStringLiteral("🖨  Réimprimer dernier ticket"),
                                    [this] { reimprimer(); }))
                            ->hauteur(40)
                            ->couleurs("gray40", "gray30");
    empiler(pile, bouton_reimprimer, large(0, 16), Placement::remplir);
    pile->addStretch(1);
    return panneau;
}

void POSView::on_show() {
    entree_scan->setFocus();
    lier_touche(window(), Qt::Key_F2, [this] { valider(); });
}

void POSView::sur_scan() {
    std::string code = texte::trim(entree_scan->texte());
    entree_scan->clear();
    if (code.empty())
        return;

    detail::Reference ref = detail::lire_reference(code);
    if (ref.est_reference) {
        if (!ref.sale_id) {
            boites::avertissement(
                this, QStringLiteral("QR invalide"),
                QStringLiteral("Référence de vente illisible : %1.").arg(qs(code)));
            return;
        }
        new SaleDetailsDialog(this, *ref.sale_id);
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
    entree_scan->setFocus();
}

void POSView::ajouter_au_panier(const models::Produit& p) {
    if (panier.ajouter(p) == Panier::Ajout::stock_max) {
        boites::avertissement(this, QStringLiteral("Stock"),
                              QStringLiteral("Stock maximum atteint (%1).").arg(p.quantite));
    }
    rafraichir();
}

std::optional<std::int64_t> POSView::ligne_selectionnee() const {
    std::vector<std::string> ids = table->selection();
    if (ids.empty())
        return std::nullopt;
    return std::stoll(ids.front());
}

void POSView::modifier_qte(std::int64_t delta) {
    std::optional<std::int64_t> id = ligne_selectionnee();
    if (!id)
        return;
    if (panier.modifier(*id, delta) == Panier::Changement::au_dela_du_stock) {
        boites::avertissement(this, QStringLiteral("Stock"),
                              QStringLiteral("Quantité supérieure au stock disponible."));
    }
    rafraichir();
}

void POSView::retirer_ligne() {
    std::optional<std::int64_t> id = ligne_selectionnee();
    if (!id)
        return;
    panier.retirer(*id);
    rafraichir();
}

void POSView::rafraichir() {
    table->vider();
    for (const EntreePanier& e : panier.entrees()) {
        double sous_total = static_cast<double>(e.quantite) * e.produit.prix_vente;
        table->inserer(
            std::to_string(e.produit.id),
            {qs(e.produit.sku), qs(e.produit.nom), qs(config::format_nombre(e.produit.prix_vente)),
             QString::number(e.quantite), qs(config::format_nombre(sous_total))});
    }
    label_total->set_texte(qs(config::format_prix(panier.total())));
    label_articles->set_texte(QStringLiteral("%1 article(s)").arg(panier.articles()));
    calc_monnaie();
}

void POSView::calc_monnaie() {
    detail::Monnaie m = detail::calc_monnaie(panier.total(), entree_recu->texte());
    label_monnaie->set_texte(qs(m.texte));
    switch (m.etat) {
        case detail::Monnaie::Etat::vide:
            label_monnaie->couleur(GRIS_TEXTE);
            break;
        case detail::Monnaie::Etat::invalide:
            label_monnaie->couleur("#e0a040");
            break;
        case detail::Monnaie::Etat::manque:
            label_monnaie->couleur("#e06464");
            break;
        case detail::Monnaie::Etat::rendu:
            label_monnaie->couleur("#2fbf71");
            break;
    }
}

void POSView::valider() {
    if (panier.vide()) {
        boites::information(this, QStringLiteral("Panier vide"),
                            QStringLiteral("Ajoutez au moins un article."));
        return;
    }
    std::vector<sales::LignePanier> lignes;
    for (const EntreePanier& e : panier.entrees()) {
        lignes.push_back({e.produit.id, e.quantite, e.produit.prix_vente});
    }
    std::optional<std::string> vendeur;
    if (!current_user.nom_utilisateur.empty())
        vendeur = current_user.nom_utilisateur;
    std::string mode = menu_paiement->valeur().toStdString();

    std::int64_t sale_id = 0;
    double total = 0.0;
    try {
        std::tie(sale_id, total) = sales::finaliser_vente(lignes, mode, vendeur);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    derniere_vente = sale_id;

    QStringList message = {QStringLiteral("Vente #%1 validée.").arg(sale_id),
                           QStringLiteral("Total : %1").arg(qs(config::format_prix(total))),
                           QStringLiteral("Paiement : %1").arg(qs(mode))};
    std::optional<double> recu = detail::lire_montant(entree_recu->texte());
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
    entree_scan->setFocus();
}

void POSView::vider() {
    panier.vider();
    entree_recu->clear();
    rafraichir();
}

void POSView::reimprimer() {
    if (!derniere_vente) {
        boites::information(this, QStringLiteral("Aucun ticket"),
                            QStringLiteral("Aucune vente à réimprimer."));
        return;
    }
    try {
        ticket::generer_et_imprimer(*derniere_vente, true);
    } catch (const std::exception& e) {
        boites::erreur(
            this, QStringLiteral("Erreur"),
            QStringLiteral("Impression impossible : %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace ui
