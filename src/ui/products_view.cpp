#include "ui/products_view.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "core/catalogue.h"
#include "core/etiquettes_produits.h"
#include "core/inventory.h"
#include "core/qr_generator.h"
#include "core/ticket.h"
#include "ui/label_format_dialog.h"
#include "ui/nombres.h"
#include "ui/product_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

ModeleProduits::ModeleProduits(QObject* parent)
    : ModeleTable(parent, {{"SKU", 80, Qt::AlignHCenter},
                           {"Nom", 200, Qt::AlignLeft},
                           {"Catégorie", 110, Qt::AlignHCenter},
                           {"Marque", 90, Qt::AlignHCenter},
                           {"Compatible", 110, Qt::AlignHCenter},
                           {"Achat", 70, Qt::AlignRight},
                           {"Vente", 70, Qt::AlignRight},
                           {"Stock", 60, Qt::AlignHCenter},
                           {"Seuil", 55, Qt::AlignHCenter}}) {}

QString ModeleProduits::texte(const models::Produit& p, int colonne) const {
    switch (colonne) {
        case Sku:
            return qs(p.sku);
        case Nom:
            return qs(p.nom);
        case Categorie:
            return qs(p.categorie);
        case Marque:
            return qs(p.marque);
        case Compatible:
            return qs(p.modele_compatible);
        case Achat:
            return qs(config::format_nombre(p.prix_achat));
        case Vente:
            return qs(config::format_nombre(p.prix_vente));
        case Stock:
            return QString::number(p.quantite);
        case Seuil:
            return QString::number(p.seuil_alerte);
    }
    return {};
}

QColor ModeleProduits::fond(const models::Produit& p) const {
    return ui::detail::en_alerte(p) ? couleurs::FOND_ALERTE.pour(mode_sombre()) : QColor();
}

namespace {

QPushButton* bouton_action(QWidget* parent, QBoxLayout* rang, const char* nom, const QString& texte,
                           int largeur, const char* role = "primaire") {
    // The width asked is a least width: a longer text widens the button, never gets cut.
    auto* b = bouton(parent, texte, role);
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

    placer(g, libelle(this, QStringLiteral("Produits"), 24, true), 0, 0, vertical(0, 10),
           Placement::gauche);

    auto* outils = cadre(this);
    auto* rang_outils = rangee(outils);
    m_recherche = entree(outils, QStringLiteral("Rechercher (nom, SKU, marque, modèle)…"));
    m_recherche->setObjectName("entree_recherche");
    rang_outils->addWidget(m_recherche, 1);
    rang_outils->addSpacing(8);
    auto* nouveau = bouton_action(outils, rang_outils, "bouton_nouveau",
                                  QStringLiteral("＋ Nouveau produit"), 160);
    auto* toutes = bouton_action(outils, rang_outils, "bouton_toutes_etiquettes",
                                 QStringLiteral("🖨 Imprimer toutes les étiquettes"), 220);
    placer(g, outils, 1, 0, vertical(6, 6));

    auto* fond = cadre(this, "cadre");
    m_modele = new ModeleProduits(this);
    m_table = new VueTable(fond, m_modele);
    m_table->setObjectName("table_produits");
    m_table->barre_verticale();
    auto* pile_cadre = pile_verticale(fond);
    pile_cadre->addLayout(entoure(m_table, partout(6), Placement::remplir, true), 1);
    placer(g, fond, 2, 0, {}, Placement::remplir, true);

    auto* actions = cadre(this);
    auto* rang_actions = rangee(actions);
    auto* b_modifier =
        bouton_action(actions, rang_actions, "bouton_modifier", QStringLiteral("Modifier"), 110);
    auto* stock = bouton_action(actions, rang_actions, "bouton_entree_stock",
                                QStringLiteral("＋ Entrée stock"), 130);
    auto* etiquette = bouton_action(actions, rang_actions, "bouton_etiquette",
                                    QStringLiteral("🖨 Étiquette"), 130);
    auto* b_supprimer = bouton_action(actions, rang_actions, "bouton_supprimer",
                                      QStringLiteral("Supprimer"), 110, "danger");
    rang_actions->addStretch(1);
    placer(g, actions, 3, 0, vertical(8, 8));

    auto relier = [this](QPushButton* b, void (ProductsView::*action)()) {
        connect(b, &QPushButton::clicked, this,
                protege(this, [this, action] { (this->*action)(); }));
    };
    relier(nouveau, &ProductsView::nouveau_produit);
    relier(toutes, &ProductsView::imprimer_toutes_etiquettes);
    relier(b_modifier, &ProductsView::modifier);
    relier(stock, &ProductsView::entree_stock);
    relier(etiquette, &ProductsView::imprimer_etiquette);
    relier(b_supprimer, &ProductsView::supprimer);
    connect(m_recherche, &QLineEdit::textChanged, this, protege(this, [this] { charger(); }));
    // Double click, or Enter on a row.
    connect(m_table, &QAbstractItemView::activated, this, protege(this, [this] { modifier(); }));
    charger();
}

void ProductsView::charger() {
    m_modele->recharger(models::lister_produits(texte::trim(ss(m_recherche->text()))));
}

std::optional<std::int64_t> ProductsView::produit_selectionne() {
    auto id = m_table->id_selectionne();
    if (!id) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez d'abord un produit."));
    }
    return id;
}

void ProductsView::nouveau_produit() {
    auto* d = new ProductDialog(this, std::nullopt);
    connect(d, &ProductDialog::enregistre, this, protege(this, [this] { charger(); }));
    d->open();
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
    auto* d = new ProductDialog(this, std::move(p));
    connect(d, &ProductDialog::enregistre, this, protege(this, [this] { charger(); }));
    d->open();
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
    auto lu = nombres::lire_entier(ss(*saisi));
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
    auto p = models::produit_par_id(*id);
    if (!p) {
        charger();  // gone since the table was filled
        return;
    }
    // A sold product is archived, not deleted: the question says which, and Enter keeps it.
    if (!boites::oui_non(this, QStringLiteral("Confirmer"), qs(catalogue::question_suppression(*p)),
                         true))
        return;
    models::supprimer_produit(*id);
    charger();
}

void ProductsView::imprimer_etiquette() {
    auto id = produit_selectionne();
    if (!id)
        return;
    auto* choix = new LabelFormatDialog(this, true);
    connect(choix, &LabelFormatDialog::choisi, this,
            [this, id = *id](const std::string& format, std::int64_t copies) {
                proteger(this, [&] {
                    auto p = models::produit_par_id(id);
                    if (!p) {
                        charger();
                        return;
                    }
                    imprimer({*p}, format, copies);
                });
            });
    choix->open();
}

void ProductsView::imprimer_toutes_etiquettes() {
    // The whole catalogue, whatever the search entry holds, as it is when the choice is made.
    if (models::lister_produits().empty()) {
        boites::information(this, QStringLiteral("Vide"),
                            QStringLiteral("Aucun produit à imprimer."));
        return;
    }
    auto* choix = new LabelFormatDialog(this, false);
    connect(choix, &LabelFormatDialog::choisi, this,
            [this](const std::string& format, std::int64_t) {
                proteger(this, [&] { imprimer(models::lister_produits(), format, 1); });
            });
    choix->open();
}

void ProductsView::imprimer(std::vector<models::Produit> produits, const std::string& format,
                            std::int64_t copies) {
    std::string chemin;
    try {
        chemin = etiquettes_produits::planche(std::move(produits), format, copies);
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
