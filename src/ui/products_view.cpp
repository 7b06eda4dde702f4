#include "ui/products_view.h"

#include "base/config.h"
#include "core/inventory.h"
#include "core/qr_generator.h"
#include "core/ticket.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "ui/etiquettes_produits.h"
#include "ui/label_format_dialog.h"
#include "ui/nombres.h"
#include "ui/product_dialog.h"

namespace ui {

using namespace toolkit;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString qs(const std::optional<std::string>& s) {
    return s ? qs(*s) : QString();
}

const Couleur FOND_ALERTE("#5c2b2b");

Bouton* bouton(QWidget* parent, QBoxLayout* rang, const char* nom, const QString& texte,
               int largeur, std::function<void()> action) {
    // The width asked is a least width: a longer text widens the button, never gets cut.
    auto* b = new Bouton(parent, texte, std::move(action));
    b->setMinimumWidth(largeur);
    b->setObjectName(QString::fromLatin1(nom));
    rang->addLayout(entoure(b, cotes(4, 4)));
    return b;
}

}  // namespace

ProductsView::ProductsView(QWidget* parent) : Vue(parent) {
    setObjectName("vue_produits");
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    g->setRowStretch(2, 1);

    placer(g, new Libelle(this, QStringLiteral("Produits"), 24, true), 0, 0, vertical(0, 10),
           Placement::gauche);

    auto* outils = new Cadre(this);
    auto* rang_outils = rangee(outils);
    entree_recherche = new Entree(outils, QStringLiteral("Rechercher (nom, SKU, marque, modèle)…"));
    entree_recherche->setObjectName("entree_recherche");
    rang_outils->addWidget(entree_recherche, 1);
    rang_outils->addSpacing(8);
    bouton_nouveau =
        bouton(outils, rang_outils, "bouton_nouveau", QStringLiteral("＋ Nouveau produit"), 160,
               [this] { nouveau_produit(); });
    bouton_toutes_etiquettes = bouton(outils, rang_outils, "bouton_toutes_etiquettes",
                                      QStringLiteral("🖨 Imprimer toutes les étiquettes"), 220,
                                      [this] { imprimer_toutes_etiquettes(); });
    placer(g, outils, 1, 0, vertical(6, 6));

    auto* cadre = new Cadre(this, Cadre::Fond::cadre);
    table = new TableColonnes(cadre, {
                                         {"sku", "SKU", 80, Qt::AlignCenter},
                                         {"nom", "Nom", 200, Qt::AlignLeft},
                                         {"cat", "Catégorie", 110, Qt::AlignCenter},
                                         {"marque", "Marque", 90, Qt::AlignCenter},
                                         {"compat", "Compatible", 110, Qt::AlignCenter},
                                         {"achat", "Achat", 70, Qt::AlignCenter},
                                         {"vente", "Vente", 70, Qt::AlignCenter},
                                         {"stock", "Stock", 60, Qt::AlignCenter},
                                         {"seuil", "Seuil", 55, Qt::AlignCenter},
                                     });
    table->setObjectName("table_produits");
    table->definir_tag("alerte", FOND_ALERTE);
    table->barre_verticale();
    auto* pile_cadre = pile_verticale(cadre);
    pile_cadre->addLayout(entoure(table, partout(6), Placement::remplir, true), 1);
    placer(g, cadre, 2, 0, {}, Placement::remplir, true);

    auto* actions = new Cadre(this);
    auto* rang_actions = rangee(actions);
    bouton_modifier = bouton(actions, rang_actions, "bouton_modifier", QStringLiteral("Modifier"),
                             110, [this] { modifier(); });
    bouton_entree_stock =
        bouton(actions, rang_actions, "bouton_entree_stock", QStringLiteral("＋ Entrée stock"), 130,
               [this] { entree_stock(); });
    bouton_etiquette =
        bouton(actions, rang_actions, "bouton_etiquette", QStringLiteral("🖨 Étiquette"), 130,
               [this] { imprimer_etiquette(); });
    bouton_supprimer = bouton(actions, rang_actions, "bouton_supprimer",
                              QStringLiteral("Supprimer"), 110, [this] { supprimer(); });
    bouton_supprimer->couleurs("#b54343", "#933333");
    rang_actions->addStretch(1);
    placer(g, actions, 3, 0, vertical(8, 8));

    lier_relachement(entree_recherche, [this] { charger(); });
    lier_double_clic(table, [this] { modifier(); });
    charger();
}

void ProductsView::charger() {
    table->vider();
    for (const models::Produit& p :
         models::lister_produits(texte::trim(entree_recherche->texte()))) {
        QStringList valeurs{qs(p.sku),
                            qs(p.nom),
                            qs(p.categorie),
                            qs(p.marque),
                            qs(p.modele_compatible),
                            qs(config::format_nombre(p.prix_achat)),
                            qs(config::format_nombre(p.prix_vente)),
                            QString::number(p.quantite),
                            QString::number(p.seuil_alerte)};
        std::vector<std::string> tags;
        if (ui::detail::en_alerte(p))
            tags.push_back("alerte");
        table->inserer(std::to_string(p.id), valeurs, tags);
    }
}

std::optional<std::int64_t> ProductsView::produit_selectionne() {
    auto ids = table->selection();
    if (ids.empty()) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez d'abord un produit."));
        return std::nullopt;
    }
    return std::stoll(ids.front());
}

void ProductsView::nouveau_produit() {
    new ProductDialog(this, std::nullopt, [this] { charger(); });
}

void ProductsView::modifier() {
    auto id = produit_selectionne();
    if (!id)
        return;
    auto p = models::produit_par_id(*id);
    if (!p) {
        charger();  // gone since the table was filled
        return;
    }
    new ProductDialog(this, std::move(p), [this] { charger(); });
}

void ProductsView::entree_stock() {
    auto id = produit_selectionne();
    if (!id)
        return;
    auto saisi = boites::saisie(this, QStringLiteral("Entrée de stock"),
                                QStringLiteral("Quantité à ajouter :"));
    if (!saisi || saisi->isEmpty())
        return;
    auto refus = [this](const std::string& raison) {
        boites::erreur(this, QStringLiteral("Erreur"),
                       QStringLiteral("Valeur invalide : %1").arg(qs(raison)));
    };
    auto lu = nombres::lire_entier(saisi->toStdString());
    if (!lu.valeur) {
        refus(lu.raison);
        return;
    }
    try {
        inventory::entree_stock(*id, *lu.valeur);
    } catch (const ErreurMetier& e) {
        refus(e.what());
        return;
    }
    charger();
}

void ProductsView::supprimer() {
    auto id = produit_selectionne();
    if (!id)
        return;
    if (!boites::oui_non(this, QStringLiteral("Confirmer"),
                         QStringLiteral("Supprimer ce produit ?")))
        return;
    models::supprimer_produit(*id);
    charger();
}

void ProductsView::imprimer_etiquette() {
    auto id = produit_selectionne();
    if (!id)
        return;
    LabelFormatDialog choix(this, true);
    if (!choix.resultat)
        return;
    auto p = models::produit_par_id(*id);
    if (!p) {
        charger();
        return;
    }
    imprimer({*p}, choix.resultat->first, choix.resultat->second);
}

void ProductsView::imprimer_toutes_etiquettes() {
    // The whole catalogue, whatever the search entry holds.
    auto produits = models::lister_produits();
    if (produits.empty()) {
        boites::information(this, QStringLiteral("Vide"),
                            QStringLiteral("Aucun produit à imprimer."));
        return;
    }
    LabelFormatDialog choix(this, false);
    if (!choix.resultat)
        return;
    imprimer(std::move(produits), choix.resultat->first, 1);
}

void ProductsView::imprimer(std::vector<models::Produit> produits, const std::string& format,
                            std::int64_t copies) {
    std::string chemin;
    try {
        chemin = etiquettes::planche(std::move(produits), format, copies);
    } catch (const qr_generator::ModuleCodesBarresManquant& e) {
        boites::erreur(this, QStringLiteral("Code-barres"), QString::fromUtf8(e.what()));
        return;
    }
    ouvrir_fichier(chemin);
}

void ProductsView::ouvrir_fichier(const std::string& chemin) {
    // The command's exit status is not examined: a viewer may fail on its own terms.
    ticket::Lancement l = ticket::ouvrir_fichier_avec_raison(chemin);
    if (!l.demarre) {
        boites::information(
            this, QStringLiteral("Fichier généré"),
            QStringLiteral("Fichier enregistré ici :\n%1\n\n(%2)").arg(qs(chemin), qs(l.raison)));
    }
}

}  // namespace ui
