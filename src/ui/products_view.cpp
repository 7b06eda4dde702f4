/*
 * Shows the catalogue as a paged table with a search entry, a category menu, an active/archived
 * switch and actions on the selected product. ModeleProduits turns rows of its paged window into
 * cell texts and alert backgrounds. ProductsView builds the filter from its entries and reloads
 * the model with the rows on screen and the selected id. It then has the model prepare the visible
 * pages on each scroll or resize. Each action takes the selected product, often reads it again
 * from the catalogue, calls core and reloads. A sheet for the whole catalogue is built on a worker
 * thread, and files are opened in the background.
 */
#include "ui/products_view.h"
#include "ui/changes_notifier.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <tuple>
#include <utility>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/catalogue.h"
#include "core/etiquettes_produits.h"
#include "core/inventory.h"
#include "core/qr_generator.h"
#include "core/receptions.h"
#include "core/ticket.h"
#include "ui/categories_dialog.h"
#include "ui/label_format_dialog.h"
#include "ui/product_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/receptions_dialog.h"
#include "ui/suppliers_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Numbers are never cut: each keeps room for its widest value when the window is narrow
// (a price of seven digits, a SKU); the texts give way, whole in their tooltip.
std::vector<Colonne> colonnes_produits() {
    // The sample values set each numeric column's least width: seven digits for prices, the SKU
    // prefix followed by five digits.
    const QString prix = qs(config::format_nombre(9'999'999.0));
    return {{"SKU", 80, Qt::AlignHCenter, qs(config::PREFIXE_SKU + "-00000")},
            {"Nom", 200, Qt::AlignLeft},
            {"Catégorie", 110, Qt::AlignHCenter},
            {"Marque", 90, Qt::AlignHCenter},
            {"Compatible", 110, Qt::AlignHCenter},
            {"Achat", 70, Qt::AlignRight, prix},
            {"Vente", 70, Qt::AlignRight, prix},
            {"Gros", 70, Qt::AlignRight, prix},
            {"Stock", 60, Qt::AlignHCenter, QStringLiteral("99999")},
            {"Seuil", 55, Qt::AlignHCenter, QStringLiteral("9999")}};
}

}  // namespace

// The column list is handed to ModelePagine, which owns headers and paging; this class only
// supplies cell text and colour.
ModeleProduits::ModeleProduits(QObject* parent) : ModelePagine(parent, colonnes_produits()) {}

// Rows come from the model's paged window, read by preparer before the view paints them.
const catalogue::Produit* ModeleProduits::produit(int rang) const {
    return m_fenetre.lu(rang);
}

std::optional<int> ModeleProduits::rang_de(std::int64_t id) const {
    // Asked by the view inside its reset signal: nothing may leave.
    std::optional<std::int64_t> ligne;
    try {
        ligne = m_fenetre.ligne_de(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!ligne || *ligne >= rowCount())
        return std::nullopt;
    return static_cast<int>(*ligne);
}

// Each column reads one field of the row's product; a column outside the enum gives an empty text.
QString ModeleProduits::texte_rang(int rang, int colonne) const {
    const catalogue::Produit& p = *produit(rang);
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
        case Gros:  // blank: resellers pay the retail price
            return p.prix_gros ? qs(config::format_nombre(*p.prix_gros)) : QString();
        case Stock:
            return QString::number(p.quantite);
        case Seuil:
            return QString::number(p.seuil_alerte);
    }
    return {};
}

// A product in alert gets the alert colour for the current light or dark mode; an invalid QColor
// leaves the default background.
QColor ModeleProduits::fond_rang(int rang) const {
    return catalogue::en_alerte(*produit(rang)) ? couleurs::FOND_ALERTE.pour(mode_sombre())
                                                : QColor();
}

namespace {

// Builds a button with a least width and a name, and appends it to the given row.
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

// A default user has an empty role, so this view hides the purchase buttons and the cost
// correction.
ProductsView::ProductsView(QWidget* parent) : ProductsView(parent, auth::Utilisateur{}) {}

ProductsView::ProductsView(QWidget* parent, const auth::Utilisateur& user)
    : Vue(parent), m_user(user) {
    // The role only decides the visibility of the purchase row and the cost button; the actions
    // stay the same otherwise.
    const bool admin = m_user.role == "admin";
    setObjectName("vue_produits");
    // Another till's sale or receipt shows here, the selection kept.
    sur_stock_ou_catalogue(this, [this] { charger(); });
    auto* g = grille(this);
    // Column 0 and row 2, the table's frame, take the extra space of the window.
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
    // Filled by charger_categories: index 0 is "Toutes les catégories", so index k maps to
    // m_categories[k - 1].
    m_categorie = new QComboBox(outils);
    m_categorie->setObjectName("filtre_categorie");
    m_categorie->setMinimumWidth(170);
    rang_outils->addWidget(m_categorie);
    rang_outils->addSpacing(8);
    // Segment 1 is "Archivés"; archives() reads its check.
    m_filtre = new ChoixSegmente(outils, QStringLiteral("Actifs"), QStringLiteral("Archivés"));
    m_filtre->setObjectName("filtre_archives");
    rang_outils->addWidget(m_filtre);
    rang_outils->addSpacing(8);
    auto* nouveau = bouton_action(outils, rang_outils, "bouton_nouveau",
                                  QStringLiteral("＋ Nouveau produit"), 160);
    auto* toutes = bouton_action(outils, rang_outils, "bouton_toutes_etiquettes",
                                 QStringLiteral("🖨 Imprimer toutes les étiquettes"), 220);
    placer(g, outils, 1, 0, vertical(6, 6));
    // Stock arrives by receptions from suppliers; the shop's categories are edited here.
    auto* achats = cadre(this);
    auto* rang_achats = rangee(achats);
    auto* b_receptions = bouton_action(achats, rang_achats, "bouton_receptions",
                                       QStringLiteral("📥 Réceptions"), 130, "neutre");
    auto* b_fournisseurs = bouton_action(achats, rang_achats, "bouton_fournisseurs",
                                         QStringLiteral("🚚 Fournisseurs"), 130, "neutre");
    auto* b_categories = bouton_action(achats, rang_achats, "bouton_categories",
                                       QStringLiteral("🗂 Catégories"), 130, "neutre");
    rang_achats->addStretch(1);
    // Built here but added to the actions row after its stretch, at the right end.
    achats->setVisible(admin);

    auto* fond = cadre(this, "cadre");
    m_modele = new ModeleProduits(this);
    m_table = new VueTable(fond, m_modele);
    m_table->setObjectName("table_produits");
    m_table->barre_verticale();
    // Every action takes one product; a single row also keeps a reload's reselection short.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* pile_cadre = pile_verticale(fond);
    // Hidden until montrer_erreur finds an error in the model.
    m_bandeau = libelle(fond, QString(), 12, false, "danger");
    m_bandeau->setObjectName("bandeau_erreur");
    m_bandeau->setWordWrap(true);
    m_bandeau->hide();
    pile_cadre->addLayout(entoure(m_bandeau, partout(6)));
    pile_cadre->addLayout(entoure(m_table, partout(6), Placement::remplir, true), 1);
    placer(g, fond, 2, 0, {}, Placement::remplir, true);

    auto* actions = cadre(this);
    auto* rang_actions = rangee(actions);
    // The active products' actions in one block, so that hiding it leaves no gap.
    m_actions_actifs = new QWidget(actions);
    auto* rang_actifs = rangee(m_actions_actifs);
    auto* b_modifier = bouton_action(m_actions_actifs, rang_actifs, "bouton_modifier",
                                     QStringLiteral("Modifier"), 110);
    auto* stock = bouton_action(m_actions_actifs, rang_actifs, "bouton_entree_stock",
                                QStringLiteral("＋ Entrée stock"), 130);
    auto* etiquette = bouton_action(m_actions_actifs, rang_actifs, "bouton_etiquette",
                                    QStringLiteral("🖨 Étiquette"), 130);
    auto* b_cout = bouton_action(m_actions_actifs, rang_actifs, "bouton_cout",
                                 QStringLiteral("Corriger le coût…"), 130, "neutre");
    b_cout->setVisible(admin);
    auto* b_supprimer = bouton_action(m_actions_actifs, rang_actifs, "bouton_supprimer",
                                      QStringLiteral("Supprimer"), 110, "danger");
    rang_actions->addWidget(m_actions_actifs);
    m_restaurer =
        bouton_action(actions, rang_actions, "bouton_restaurer", QStringLiteral("Restaurer"), 110);
    rang_actions->addStretch(1);
    rang_actions->addWidget(achats);
    placer(g, actions, 3, 0, vertical(8, 8));

    // Binds a button to a member action through protege.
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
    relier(m_restaurer, &ProductsView::restaurer);
    relier(b_receptions, &ProductsView::receptions);
    relier(b_fournisseurs, &ProductsView::fournisseurs);
    relier(b_categories, &ProductsView::categories);
    relier(b_cout, &ProductsView::corriger_cout);
    // activated fires on a user's choice only, not on charger_categories' setCurrentIndex, so
    // refreshing the menu triggers no reload.
    connect(m_categorie, qOverload<int>(&QComboBox::activated), this,
            protege(this, [this] { charger(); }));
    // The search waits for typing to pause: a reload at each key would queue behind
    // the keys of a fast typist or a scanner.
    m_attente = new QTimer(this);
    m_attente->setSingleShot(true);
    m_attente->setInterval(DELAI_RECHERCHE_MS);
    // Each change restarts the single-shot timer, so rechercher runs DELAI_RECHERCHE_MS after the
    // last key.
    connect(m_recherche, &QLineEdit::textChanged, m_attente, qOverload<>(&QTimer::start));
    connect(m_attente, &QTimer::timeout, this, protege(this, [this] { rechercher(); }));
    // toggled fires when segment 1 gains or loses its check, so a switch either way swaps the
    // action buttons and reloads.
    connect(m_filtre->segment(1), &QPushButton::toggled, this, protege(this, [this] {
                montrer_actions();
                charger();
            }));
    // Double click, or Enter on a row.
    connect(m_table, &QAbstractItemView::activated, this, protege(this, [this] {
                if (!archives())
                    modifier();
            }));
    // The pages come in before the view paints them: on a scroll, a resize of the rows
    // shown, or a reload (charger).
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            protege(this, [this] { preparer_visibles(); }));
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            protege(this, [this] { preparer_visibles(); }));
    // The menu is filled before the first load, so filtre_saisi reads real categories.
    montrer_actions();
    charger_categories();
    charger();
}

// Example: index 3 keeps m_categories[2].id. If that id now sits first in the new list, index 1 is
// chosen; if it is gone, index 0, all categories. On the first call the index is -1 and nothing is
// kept.
void ProductsView::charger_categories() {
    // The category chosen stays chosen (0: all of them).
    const int i = m_categorie->currentIndex() - 1;
    const std::int64_t garder = i >= 0 && i < static_cast<int>(m_categories.size())
                                    ? m_categories[static_cast<std::size_t>(i)].id
                                    : 0;
    m_categories = catalogue::lister_categories();
    m_categorie->clear();
    m_categorie->addItem(QStringLiteral("Toutes les catégories"));
    int courant = 0;
    for (std::size_t k = 0; k < m_categories.size(); ++k) {
        m_categorie->addItem(qs(m_categories[k].nom));
        if (garder != 0 && garder == m_categories[k].id)
            courant = static_cast<int>(k) + 1;
    }
    m_categorie->setCurrentIndex(courant);
}

// The first row is the one under the viewport's top-left pixel, or the scroll bar's value when no
// row is there. The last adds one row per row height plus one: a 400-pixel viewport with 25-pixel
// rows from row 40 gives 40 to 57. The row height is at least 1, so the division never takes zero.
std::pair<int, int> ProductsView::lignes_a_l_ecran() const {
    const int hauteur = std::max(m_table->hauteur_ligne(), 1);
    int premiere = m_table->indexAt(QPoint(1, 1)).row();
    if (premiere < 0)
        premiere = m_table->verticalScrollBar()->value();
    return {premiere, premiere + m_table->viewport()->height() / hauteur + 1};
}

// The visible range and the selected row are prepared separately, since the selected row may lie
// far from the screen after a reload.
void ProductsView::preparer_visibles() {
    const auto [premiere, derniere] = lignes_a_l_ecran();
    m_modele->preparer(premiere, derniere);
    // The row kept selected across a reload, wherever it lies.
    if (const int courante = m_table->currentIndex().row(); courante >= 0)
        m_modele->preparer(courante, courante);
    montrer_erreur();
}

// The banner follows the model's error on each call; the message box appears only while
// m_erreur_dite is false.
void ProductsView::montrer_erreur() {
    const auto& erreur = m_modele->erreur();
    m_bandeau->setVisible(erreur.has_value());
    if (!erreur)
        return;
    m_bandeau->setText(qs(*erreur));
    // Told once per reload: each scroll of a damaged catalogue would bring it back.
    if (!m_erreur_dite) {
        m_erreur_dite = true;
        boites::erreur(this, QStringLiteral("Erreur"), qs(*erreur));
    }
}

bool ProductsView::archives() const {
    return m_filtre->segment(1)->isChecked();
}

void ProductsView::montrer_actions() {
    m_actions_actifs->setVisible(!archives());
    m_restaurer->setVisible(archives());
}

// The menu index is shifted by one as in charger_categories: index 0 leaves category_id unset.
catalogue::FiltreCatalogue ProductsView::filtre_saisi() const {
    catalogue::FiltreCatalogue filtre;
    filtre.recherche = texte::trim(ss(m_recherche->text()));
    filtre.archives = archives();
    if (const int i = m_categorie->currentIndex() - 1;
        i >= 0 && i < static_cast<int>(m_categories.size()))
        filtre.category_id = m_categories[static_cast<std::size_t>(i)].id;
    return filtre;
}

void ProductsView::rechercher() {
    // Blanks typed around the words change nothing: no count, no page read again.
    if (filtre_saisi() == m_modele->filtre() && !m_modele->erreur()) {
        m_attente->stop();
        return;
    }
    charger();
}

// Stopping the timer first keeps a pending search from loading the same filter a second time.
void ProductsView::charger() {
    m_attente->stop();
    const catalogue::FiltreCatalogue filtre = filtre_saisi();
    // The rows on screen and the selected product's, which the view scrolls to, come with
    // the count in one read.
    catalogue::FenetreProduits::Attendu attendu;
    std::tie(attendu.premiere, attendu.derniere) = lignes_a_l_ecran();
    attendu.garde = m_table->id_selectionne();
    // The span of rows shown: rows 40 to 57 give 17.
    attendu.autour = attendu.derniere - attendu.premiere;
    m_modele->recharger(filtre, attendu);
    // Reset after the reload, before preparer_visibles, so an error of this reload is announced
    // once.
    m_erreur_dite = false;
    preparer_visibles();
}

// Tells the user when no row is selected; callers then just return.
std::optional<std::int64_t> ProductsView::produit_selectionne() {
    auto id = m_table->id_selectionne();
    if (!id) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez d'abord un produit."));
    }
    return id;
}

void ProductsView::nouveau_produit() {
    // open() shows the dialog and returns at once; the list reloads only when the dialog emits
    // enregistre.
    auto* d = new ProductDialog(this, std::nullopt);
    connect(d, &ProductDialog::enregistre, this, protege(this, [this] { charger(); }));
    d->open();
}

void ProductsView::modifier() {
    auto id = produit_selectionne();
    if (!id)
        return;
    // The dialog gets the product as the catalogue holds it now, not the copy in the table's page.
    auto p = catalogue::produit_par_id(*id);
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
    // Cancelling or leaving the entry blank adds nothing.
    if (!saisi || saisi->trimmed().isEmpty())
        return;
    try {
        const auto quantite = static_cast<std::int64_t>(
            config::lire_nombre(ss(*saisi), "Quantité", 1, config::QUANTITE_MAX, true));
        inventory::entree_stock(*id, quantite);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return;
    }
    // Reached only after a stored entry; a refused one leaves the table as is.
    charger();
}

void ProductsView::supprimer() {
    auto id = produit_selectionne();
    if (!id)
        return;
    // The product is read again because question_suppression words its question from the product
    // itself.
    auto p = catalogue::produit_par_id(*id);
    if (!p) {
        charger();  // gone since the table was filled
        return;
    }
    // A sold product is archived, not deleted: the question says which, and Enter keeps it.
    if (!boites::oui_non(this, QStringLiteral("Confirmer"), qs(catalogue::question_suppression(*p)),
                         true))
        return;
    catalogue::supprimer_produit(*id);
    charger();
}

void ProductsView::restaurer() {
    auto id = produit_selectionne();
    if (!id)
        return;
    try {
        catalogue::restaurer_produit(*id);
    } catch (const ErreurMetier& e) {
        // Its maker code went to an active product meanwhile: core says which.
        boites::erreur(this, QStringLiteral("Restauration impossible"), qs(e.what()));
        return;
    }
    charger();
}

void ProductsView::receptions() {
    // Receptions change stock and costs, so each change reloads the list.
    auto* d = new ReceptionsDialog(this, m_user);
    connect(d, &ReceptionsDialog::change, this, protege(this, [this] { charger(); }));
    d->open();
}

void ProductsView::fournisseurs() {
    (new SuppliersDialog(this, m_user))->open();
}

void ProductsView::categories() {
    auto* d = new CategoriesDialog(this, m_user);
    // The menu is refreshed before the products, so the filter reads the new category list.
    connect(d, &CategoriesDialog::change, this, protege(this, [this] {
                charger_categories();
                charger();
            }));
    d->open();
}

void ProductsView::corriger_cout() {
    auto id = produit_selectionne();
    if (!id)
        return;
    auto p = catalogue::produit_par_id(*id);
    if (!p) {
        charger();
        return;
    }
    auto saisi = boites::saisie(this, QStringLiteral("Corriger le coût"),
                                QStringLiteral("Nouveau coût de « %1 » (actuellement %2) :")
                                    .arg(qs(p->nom), qs(config::format_prix(p->prix_achat))));
    if (!saisi || saisi->trimmed().isEmpty())
        return;
    try {
        // The amount is parsed before the reason is asked, so an unreadable amount fails without a
        // second prompt.
        const double cout = config::lire_montant(ss(*saisi), "Coût", 0, config::MONTANT_MAX);
        auto motif = boites::saisie(this, QStringLiteral("Corriger le coût"),
                                    QStringLiteral("Motif de la correction (obligatoire) :"));
        // Cancelling the reason prompt returns with no correction made.
        if (!motif)
            return;
        receptions::corriger_cout(*id, cout, ss(*motif), m_user);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return;
    }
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
                    auto p = catalogue::produit_par_id(id);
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
    // The whole catalogue, whatever the search entry holds: only counted here, read by the
    // sheet's own thread once the format is chosen.
    if (catalogue::compter_produits({}) == 0) {
        boites::information(this, QStringLiteral("Vide"),
                            QStringLiteral("Aucun produit à imprimer."));
        return;
    }
    auto* choix = new LabelFormatDialog(this, false);
    connect(choix, &LabelFormatDialog::choisi, this,
            [this](const std::string& format, std::int64_t) { imprimer_tout(format); });
    choix->open();
}

void ProductsView::imprimer_tout(const std::string& format) {
    // A sheet of the whole catalogue takes a while: made on its own thread, which reads
    // the catalogue as it is when the work starts.
    auto sans_code_barres = std::make_shared<std::atomic<bool>>(false);
    auto* d = new ProgressDialog(this, QStringLiteral("Étiquettes"),
                                 [format, sans_code_barres](const progression::Rappel& rappel) {
                                     try {
                                         return etiquettes_produits::planche(
                                             catalogue::lister_produits(), format, 1, rappel);
                                     } catch (const qr_generator::ModuleCodesBarresManquant&) {
                                         *sans_code_barres = true;
                                         // Rethrown so ProgressDialog reports the failure; the
                                         // flag only picks the box title.
                                         throw;
                                     }
                                 });
    connect(d, &ProgressDialog::echoue, this, [this, sans_code_barres](const QString& message) {
        boites::erreur(this,
                       *sans_code_barres ? QStringLiteral("Code-barres") : QStringLiteral("Erreur"),
                       message);
    });
    // On success the sheet's path is opened like a single label.
    connect(d, &ProgressDialog::reussi, this,
            [this](const QString& chemin) { ouvrir_fichier(ss(chemin)); });
    d->open();
}

// Runs on the window's thread; only a missing barcode module is handled here, other exceptions go
// to the caller's proteger.
void ProductsView::imprimer(std::vector<catalogue::Produit> produits, const std::string& format,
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
    // Off the window's thread. The command's exit status is not examined: a viewer may fail
    // on its own terms.
    en_arriere_plan<ticket::Lancement>(
        this, [chemin] { return ticket::ouvrir_fichier_avec_raison(chemin); },
        [this, chemin](ticket::Lancement l) {
            // Only a viewer that did not start is reported, with the file's path and the reason
            // given.
            if (!l.demarre)
                boites::information(this, QStringLiteral("Fichier généré"),
                                    QStringLiteral("Fichier enregistré ici :\n%1\n\n(%2)")
                                        .arg(qs(chemin), qs(l.raison)));
        });
}

}  // namespace ui
