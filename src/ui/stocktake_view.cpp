/*
 * The stocktake screen. It picks a count from the list of counts and shows that count's lines
 * through ModeleInventaire, with a filter. It takes scanned codes or typed quantities, and lets an
 * admin open, validate or cancel a count. charger reloads the list of counts and keeps one chosen.
 * afficher_lignes then re-reads that count's lines, enables buttons by role and count state,
 * filters the rows, and writes the state and totals labels; the actions that change a count end by
 * calling one of the two. StocktakeOpenDialog gathers the checked categories, opens the count and
 * emits ouvert, which makes the view reload.
 */
#include "ui/stocktake_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/bornes.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/catalogue.h"
#include "core/ticket.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// The order is relied on by afficher_lignes: index 1 hides counted lines and index 2 hides lines
// without a gap.
const QStringList FILTRES = {QStringLiteral("Tous"), QStringLiteral("Non comptés"),
                             QStringLiteral("Écarts")};

// Row i of the count menu is built from m_inventaires[i] in the same loop, so choisi can map the
// menu index straight back to the count.
QString libelle_inventaire(const inventaire::Inventaire& inv) {
    return QStringLiteral("#%1 — %2 — %3 (ouvert le %4)")
        .arg(inv.id)
        .arg(qs(inv.statut), qs(inv.perimetre), qs(ticket::date_fr(inv.ouvert_le)));
}

// Each button gets an object name so it can be found by name, and is followed by an 8 px gap in
// its row.
QPushButton* bouton_nomme(QWidget* parent, QHBoxLayout* rang, const char* nom, const QString& texte,
                          const char* role = "primaire") {
    auto* b = bouton(parent, texte, role);
    b->setObjectName(QString::fromLatin1(nom));
    b->setMinimumWidth(b->sizeHint().width() + 16);  // the text whole, never cut
    rang->addWidget(b);
    rang->addSpacing(8);
    return b;
}

// Joins a unit gap with its price, as "units (price)", using the two formatters of the inventory
// and till modules.
QString unites(std::int64_t n, double valeur) {
    return QStringLiteral("%1 (%2)").arg(qs(inventaire::texte_ecart(n)),
                                         qs(caisse::texte_ecart_prix(valeur)));
}

}  // namespace

// Seven columns, each with its width and alignment; their order must match the column indexes
// switched on in texte (Sku first, Valeur last).
ModeleInventaire::ModeleInventaire(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("SKU"), 110, Qt::AlignLeft},
                           {QStringLiteral("Produit"), 260, Qt::AlignLeft},
                           {QStringLiteral("Catégorie"), 130, Qt::AlignLeft},
                           {QStringLiteral("Théorique"), 90, Qt::AlignRight},
                           {QStringLiteral("Compté"), 80, Qt::AlignRight},
                           {QStringLiteral("Écart"), 70, Qt::AlignRight},
                           {QStringLiteral("Écart en FCFA"), 120, Qt::AlignRight}}) {}

// compte and ecart are optional, so a line not yet counted shows blank Compté, Écart and value
// cells instead of zero.
QString ModeleInventaire::texte(const inventaire::LigneInventaire& l, int colonne) const {
    switch (colonne) {
        case Sku:
            return qs(l.sku);
        case Produit:
            return qs(l.nom);
        case Categorie:
            return qs(l.categorie);
        case Theorique:
            return QString::number(l.theorique);
        case Compte:
            return l.compte ? QString::number(*l.compte) : QString();
        case Ecart:
            return l.ecart() ? qs(inventaire::texte_ecart(*l.ecart())) : QString();
        case Valeur:
            return l.ecart() ? qs(caisse::texte_ecart(l.valeur_ecart())) : QString();
        default:
            return {};
    }
}

// Only a negative gap (fewer counted than expected) gets the alert background; uncounted lines
// count as 0 and stay plain, and the colour follows dark mode.
QColor ModeleInventaire::fond(const inventaire::LigneInventaire& l) const {
    return l.ecart().value_or(0) < 0 ? couleurs::FOND_ALERTE.pour(mode_sombre()) : QColor();
}

StocktakeView::StocktakeView(QWidget* parent, const auth::Utilisateur& user)
    : Vue(parent), m_user(user) {
    setObjectName("vue_inventaire");
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    // Row 5 holds the table frame, so it takes any extra height while the other rows keep their
    // size.
    g->setRowStretch(5, 1);

    placer(g, libelle(this, QStringLiteral("Inventaire"), 24, true), 0, 0, vertical(0, 10),
           Placement::gauche);

    auto* haut = cadre(this);
    auto* rang_haut = rangee(haut);
    m_choix = new QComboBox(haut);
    m_choix->setObjectName("choix_inventaire");
    rang_haut->addWidget(m_choix, 1);
    placer(g, haut, 1, 0, vertical(0, 4));

    m_etat = libelle(this, {}, 13, false, "discret");
    m_etat->setObjectName("label_etat");
    placer(g, m_etat, 2, 0, vertical(2, 6), Placement::gauche);

    auto* actions = cadre(this);
    auto* rang_actions = rangee(actions);
    m_ouvrir = bouton_nomme(actions, rang_actions, "bouton_ouvrir",
                            QStringLiteral("＋ Nouvel inventaire…"));
    m_valider = bouton_nomme(actions, rang_actions, "bouton_valider", QStringLiteral("✔ Valider…"),
                             "succes");
    m_annuler = bouton_nomme(actions, rang_actions, "bouton_annuler_inventaire",
                             QStringLiteral("Annuler l'inventaire"), "danger");
    rang_actions->addStretch(1);
    auto* feuille = bouton_nomme(actions, rang_actions, "bouton_feuille",
                                 QStringLiteral("🖨 Feuille de comptage"), "neutre");
    auto* rapport = bouton_nomme(actions, rang_actions, "bouton_rapport",
                                 QStringLiteral("📄 Rapport"), "neutre");
    placer(g, actions, 3, 0, vertical(0, 8));

    auto* saisie = cadre(this);
    auto* rang_saisie = rangee(saisie);
    m_scan = entree(saisie, QStringLiteral("Scanner ou taper un code (n*CODE pour n unités)…"), 36);
    m_scan->setObjectName("entree_scan");
    rang_saisie->addWidget(m_scan, 1);
    rang_saisie->addSpacing(8);
    m_saisir =
        bouton_nomme(saisie, rang_saisie, "bouton_saisir", QStringLiteral("Saisir la quantité…"));
    m_filtre = menu_options(saisie, FILTRES, FILTRES.front());
    m_filtre->setObjectName("filtre_lignes");
    rang_saisie->addWidget(m_filtre);
    placer(g, saisie, 4, 0, vertical(0, 4));

    auto* fond = cadre(this, "cadre");
    auto* pile = pile_verticale(fond);
    m_scan_etat = libelle(fond, {}, 14, true);
    m_scan_etat->setObjectName("label_scan");
    m_scan_etat->hide();
    pile->addLayout(entoure(m_scan_etat, cotes(10, 10, 8, 0)));
    m_modele = new ModeleInventaire(this);
    m_table = new VueTable(fond, m_modele);
    m_table->setObjectName("table_inventaire");
    m_table->barre_verticale();
    m_table->colonne_extensible(ModeleInventaire::Produit);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    pile->addLayout(entoure(m_table, partout(6), Placement::remplir, true), 1);
    placer(g, fond, 5, 0, {}, Placement::remplir, true);

    m_totaux = libelle(this, {}, 13, true);
    m_totaux->setObjectName("label_totaux");
    placer(g, m_totaux, 6, 0, vertical(8, 4), Placement::gauche);

    // Non-admins never see the three count actions; afficher_lignes also disables them by role, so
    // the rule holds either way.
    const bool admin = m_user.role == "admin";
    for (QPushButton* b : {m_ouvrir, m_valider, m_annuler})
        b->setVisible(admin);

    // Every button handler runs through protege, like the other connections below.
    auto relier = [this](QPushButton* b, void (StocktakeView::*action)()) {
        connect(b, &QPushButton::clicked, this,
                protege(this, [this, action] { (this->*action)(); }));
    };
    relier(m_ouvrir, &StocktakeView::nouvel_inventaire);
    relier(m_valider, &StocktakeView::valider);
    relier(m_annuler, &StocktakeView::annuler);
    relier(feuille, &StocktakeView::imprimer_feuille);
    relier(rapport, &StocktakeView::ouvrir_rapport);
    relier(m_saisir, &StocktakeView::saisir_quantite);
    connect(m_scan, &QLineEdit::returnPressed, this, protege(this, [this] { scanner(); }));
    // Enter or a double click on a row types its quantity.
    connect(m_table, &QAbstractItemView::activated, this,
            protege(this, [this] { saisir_quantite(); }));
    // Choosing another count clears the scan message, which belonged to the previous one.
    connect(m_choix, qOverload<int>(&QComboBox::activated), this, protege(this, [this] {
                dire({}, "discret");
                afficher_lignes();
            }));
    // Changing the filter keeps the selected product selected when it is still shown.
    connect(m_filtre, qOverload<int>(&QComboBox::activated), this,
            protege(this, [this] { afficher_lignes(m_table->id_selectionne()); }));
    // First fill: with no count to keep, the open count gets chosen.
    charger();
}

// Reloads on each showing, keeping the chosen count, so changes made elsewhere appear; focus goes
// to the scan entry, where a scanner types.
void StocktakeView::on_show() {
    charger(choisi() ? std::optional(choisi()->id) : std::nullopt);
    m_scan->setFocus();
}

// Returns none when the menu is empty (index -1) or out of step with m_inventaires.
std::optional<inventaire::Inventaire> StocktakeView::choisi() const {
    const int i = m_choix->currentIndex();
    if (i < 0 || i >= static_cast<int>(m_inventaires.size()))
        return std::nullopt;
    return m_inventaires[static_cast<std::size_t>(i)];
}

// garder is the count id to keep chosen. Example: garder 7 with ids [9, 7, 4] selects index 1.
// Without garder the open count is chosen; if several are open, the last one in the list wins.
// With no match, index 0 is chosen.
void StocktakeView::charger(std::optional<std::int64_t> garder) {
    m_inventaires = inventaire::lister_inventaires();
    m_choix->clear();
    int courant = 0;
    for (std::size_t i = 0; i < m_inventaires.size(); ++i) {
        m_choix->addItem(libelle_inventaire(m_inventaires[i]));
        // The count chosen before, else the open one (the newest comes first anyway).
        if ((garder && m_inventaires[i].id == *garder) || (!garder && m_inventaires[i].en_cours()))
            courant = static_cast<int>(i);
    }
    m_choix->setCurrentIndex(m_inventaires.empty() ? -1 : courant);
    // The selected product id is read before the table is reloaded, so the same row is selected
    // again afterwards.
    afficher_lignes(m_table->id_selectionne());
}

// The lines are fetched from the store on every call, so the table never keeps stale counts;
// garder is the product row to reselect.
void StocktakeView::afficher_lignes(std::optional<std::int64_t> garder) {
    const auto inv = choisi();
    const bool ouvert = inv && inv->en_cours();
    const bool admin = m_user.role == "admin";
    // A new count may be opened only when no count is in progress at all, whichever count is
    // chosen.
    m_ouvrir->setEnabled(admin && !inventaire::inventaire_en_cours());
    m_valider->setEnabled(admin && ouvert);
    m_annuler->setEnabled(admin && ouvert);
    // A validated or cancelled count is read only: scanning and typing are switched off.
    m_scan->setEnabled(ouvert);
    m_saisir->setEnabled(ouvert);

    m_lignes =
        inv ? inventaire::lignes_inventaire(inv->id) : std::vector<inventaire::LigneInventaire>{};
    std::vector<inventaire::LigneInventaire> montrees;
    const int filtre = m_filtre->currentIndex();
    for (const auto& l : m_lignes) {
        // Filter 2 also hides uncounted lines, since their missing gap is taken as 0.
        if ((filtre == 1 && l.compte) || (filtre == 2 && l.ecart().value_or(0) == 0))
            continue;
        montrees.push_back(l);
    }
    // m_lignes keeps every line for the totals; only the filtered copy goes to the model.
    m_modele->recharger(std::move(montrees));
    // If the filter hides the kept row, the selection stays empty and nothing scrolls.
    if (garder) {
        m_table->selectionner({*garder});
        if (auto r = m_table->selectionModel()->selectedRows(); !r.isEmpty())
            m_table->scrollTo(r.front());
    }

    // With no count chosen, the table is empty, the totals are cleared and the hint depends on the
    // role.
    if (!inv) {
        m_etat->setText(admin ? QStringLiteral("Aucun inventaire. Ouvrez-en un pour compter le "
                                               "rayon.")
                              : QStringLiteral("Aucun inventaire en cours."));
        m_totaux->clear();
        return;
    }
    QString etat =
        QStringLiteral("Inventaire #%1 — %2 — ouvert le %3 par %4")
            .arg(inv->id)
            .arg(qs(inv->perimetre), qs(ticket::date_fr(inv->ouvert_le)), qs(inv->ouvert_par));
    // A closed count adds its status, closing date and who closed it.
    if (!ouvert)
        etat += QStringLiteral(" — %1 le %2 par %3")
                    .arg(qs(inv->statut), qs(ticket::date_fr(inv->clos_le)), qs(inv->clos_par));
    m_etat->setText(etat);
    // Totals cover all lines of the count, whatever the filter shows.
    const inventaire::Totaux t = inventaire::totaux(m_lignes);
    m_totaux->setText(
        QStringLiteral("Comptés : %1 / %2    Manquants : %3    Excédents : %4")
            .arg(t.comptes)
            .arg(t.produits)
            .arg(unites(t.manquants, t.valeur_manquants), unites(t.excedents, t.valeur_excedents)));
}

void StocktakeView::dire(const QString& texte, const char* role) {
    m_scan_etat->setText(texte);
    set_role(m_scan_etat, role);
    // role sets the strip's style, from discreet to success or danger.
    m_scan_etat->setVisible(!texte.isEmpty());  // no empty strip above the table
}

// The entry is cleared before anything else, so the next scan starts empty even after an error.
// The trimmed text goes whole to inventaire::compter; empty text or no chosen count does nothing.
void StocktakeView::scanner() {
    const std::string saisie = texte::trim(ss(m_scan->text()));
    m_scan->clear();
    const auto inv = choisi();
    if (saisie.empty() || !inv)
        return;
    try {
        // compter returns the updated line; its count and gap are read as present.
        const auto l = inventaire::compter(inv->id, saisie, m_user);
        dire(QStringLiteral("✔ %1 — compté : %2 (écart %3)")
                 .arg(qs(l.nom))
                 .arg(*l.compte)
                 .arg(qs(inventaire::texte_ecart(*l.ecart()))),
             "succes");
        // Selects and scrolls to the product just counted.
        afficher_lignes(l.product_id);
    } catch (const ErreurMetier& e) {
        // No box: the scanner's next burst must reach the entry.
        QApplication::beep();
        dire(QStringLiteral("✖ ") + qs(e.what()), "danger");
        // The table is refreshed on failure too, keeping the current selection.
        afficher_lignes(m_table->id_selectionne());
    }
}

// Replaces the selected product's count with a typed number; it does nothing unless the chosen
// count is open.
void StocktakeView::saisir_quantite() {
    const auto inv = choisi();
    if (!inv || !inv->en_cours())
        return;
    const auto id = m_table->id_selectionne();
    if (!id) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez d'abord un produit."));
        return;
    }
    // Looks the id up among the lines the model shows; if it is not found, nothing happens.
    const auto* l = m_modele->par_id(*id);
    if (!l)
        return;
    auto saisi = boites::saisie(
        this, QStringLiteral("Quantité comptée"),
        QStringLiteral("Quantité comptée pour « %1 » (remplace le comptage) :").arg(qs(l->nom)));
    // Cancel or a blank answer leaves the count as it was.
    if (!saisi || saisi->trimmed().isEmpty())
        return;
    try {
        // The number must lie between 0 and QUANTITE_MAX before it is cast to a whole count.
        const auto n = static_cast<std::int64_t>(config::lire_nombre(
            ss(*saisi), "Quantité comptée", 0, static_cast<double>(bornes::QUANTITE_MAX), true));
        const auto ligne = inventaire::fixer_compte(inv->id, *id, n, m_user);
        dire(QStringLiteral("✔ %1 — compté : %2 (écart %3)")
                 .arg(qs(ligne.nom))
                 .arg(n)
                 .arg(qs(inventaire::texte_ecart(*ligne.ecart()))),
             "succes");
    } catch (const ErreurMetier& e) {
        // Unlike scanner, an error shows a box here, since the user is already answering a dialog.
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
    }
    // The table is refreshed on success or error, keeping the row, and focus returns to the scan
    // entry.
    afficher_lignes(id);
    m_scan->setFocus();
}

void StocktakeView::nouvel_inventaire() {
    // The dialog deletes itself when closed. On ouvert the view reloads without an id to keep, so
    // the newly opened count is chosen.
    auto* d = new StocktakeOpenDialog(this, m_user);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &StocktakeOpenDialog::ouvert, this, protege(this, [this] {
                charger();
                dire({}, "discret");
                m_scan->setFocus();
            }));
    d->open();
}

// Asks up to two questions, then validates in the store, then writes and opens the report.
void StocktakeView::valider() {
    const auto inv = choisi();
    if (!inv || !inv->en_cours())
        return;
    // The totals come from freshly read lines, not from m_lignes, which may be out of date.
    const inventaire::Totaux t = inventaire::totaux(inventaire::lignes_inventaire(inv->id));
    bool a_zero = false;
    // Example: 120 products with 115 counted leaves 5 uncounted; the answer on counting them at
    // zero is passed to valider_inventaire as a_zero.
    if (const std::int64_t non_comptes = t.produits - t.comptes; non_comptes > 0) {
        a_zero = boites::oui_non(
            this, QStringLiteral("Produits non comptés"),
            QStringLiteral("%1 produit(s) n'ont pas été comptés.\n\nLes compter à zéro (rien en "
                           "rayon) ?\nNon : leur stock reste tel quel.")
                .arg(non_comptes),
            true);
    }
    // Refusing here leaves the count open, whatever was answered before.
    if (!boites::oui_non(this, QStringLiteral("Valider l'inventaire"),
                         QStringLiteral("Valider l'inventaire #%1 ?\n\nChaque écart deviendra un "
                                        "mouvement de stock « Inventaire #%1 ». L'inventaire ne "
                                        "pourra plus être modifié.")
                             .arg(inv->id),
                         true))
        return;
    const inventaire::Validation v = inventaire::valider_inventaire(inv->id, m_user, a_zero);
    // Reloads keeping this count chosen, now shown as closed.
    charger(inv->id);
    QStringList message = {
        QStringLiteral("Inventaire #%1 validé : %2 mouvement(s) de stock.")
            .arg(inv->id)
            .arg(v.mouvements),
        QStringLiteral("Manquants : %1").arg(unites(v.totaux.manquants, v.totaux.valeur_manquants)),
        QStringLiteral("Excédents : %1")
            .arg(unites(v.totaux.excedents, v.totaux.valeur_excedents))};
    // The stock is corrected: a report that cannot be written never undoes it.
    try {
        // On success the report's path is added to the summary and the file is opened.
        const std::string chemin = inventaire::generer_rapport_inventaire_pdf(inv->id);
        message << QStringLiteral("Rapport : %1").arg(qs(chemin));
        ticket::ouvrir_fichier(chemin);
    } catch (const std::exception& e) {
        // Any failure writing or opening the report only adds a line to the summary.
        message << QStringLiteral("Le rapport n'a pas pu être écrit : %1").arg(qs(e.what()));
    }
    boites::information(this, QStringLiteral("Inventaire validé"), message.join('\n'));
}

// Only an open count can be cancelled, and only after confirmation; the cancelled count stays
// chosen after the reload.
void StocktakeView::annuler() {
    const auto inv = choisi();
    if (!inv || !inv->en_cours())
        return;
    if (!boites::oui_non(this, QStringLiteral("Annuler l'inventaire"),
                         QStringLiteral("Annuler l'inventaire #%1 ? Les comptages sont abandonnés "
                                        "et aucun stock n'est modifié.")
                             .arg(inv->id),
                         true))
        return;
    inventaire::annuler_inventaire(inv->id, m_user);
    charger(inv->id);
}

void StocktakeView::imprimer_feuille() {
    const auto inv = choisi();
    // With an open count chosen, the sheet is for that count; otherwise none is passed to the
    // sheet generator.
    const std::string chemin = inventaire::generer_feuille_comptage_pdf(
        inv && inv->en_cours() ? std::optional(inv->id) : std::nullopt);
    ticket::ouvrir_fichier(chemin);
    dire(QStringLiteral("Feuille de comptage : %1").arg(qs(chemin)), "discret");
}

// The report can be made for any chosen count, open or closed.
void StocktakeView::ouvrir_rapport() {
    const auto inv = choisi();
    if (!inv) {
        boites::information(this, QStringLiteral("Rapport"),
                            QStringLiteral("Aucun inventaire à montrer."));
        return;
    }
    const std::string chemin = inventaire::generer_rapport_inventaire_pdf(inv->id);
    ticket::ouvrir_fichier(chemin);
    dire(QStringLiteral("Rapport : %1").arg(qs(chemin)), "discret");
}

// Lists every category as an unchecked, checkable item that carries its id.
StocktakeOpenDialog::StocktakeOpenDialog(QWidget* parent, const auth::Utilisateur& user)
    : QDialog(parent), m_user(user) {
    setObjectName("dialogue_nouvel_inventaire");
    setWindowTitle(QStringLiteral("Nouvel inventaire"));
    setModal(true);
    auto* pile = pile_verticale(this);
    auto* aide = new LibelleRetour(this, 360,
                                   QStringLiteral("Cochez les catégories à compter. Sans "
                                                  "catégorie cochée, tout le catalogue est "
                                                  "compté."));
    empiler(pile, aide, cotes(20, 20, 16, 8), Placement::gauche);
    m_liste = new QListWidget(this);
    m_liste->setObjectName("liste_categories");
    for (const catalogue::Categorie& c : catalogue::lister_categories()) {
        auto* item = new QListWidgetItem(qs(c.nom), m_liste);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The id is stored as qlonglong and read back with toLongLong in ouvrir.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(c.id));
    }
    m_liste->setMinimumHeight(220);
    empiler(pile, m_liste, cotes(20, 20, 0, 12), Placement::remplir, 1);

    auto* boutons = new QDialogButtonBox(this);
    auto* ok =
        boutons->addButton(QStringLiteral("Ouvrir l'inventaire"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("bouton_ouvrir_inventaire");
    ok->setDefault(true);
    auto* non = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    non->setObjectName("bouton_annuler");
    empiler(pile, boutons, cotes(20, 20, 0, 16), Placement::remplir);
    // OK is not wired to accept: ouvrir accepts only once the count is open, so an error thrown
    // there leaves the dialog open.
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { ouvrir(); }));
    connect(non, &QPushButton::clicked, this, &QDialog::reject);
    m_liste->setFocus();
}

void StocktakeOpenDialog::ouvrir() {
    // No checked category gives an empty list, which opens a count of the whole catalogue, as the
    // help text says.
    std::vector<std::int64_t> categories;
    for (int i = 0; i < m_liste->count(); ++i) {
        if (m_liste->item(i)->checkState() == Qt::Checked)
            categories.push_back(m_liste->item(i)->data(Qt::UserRole).toLongLong());
    }
    const inventaire::Inventaire inv = inventaire::ouvrir_inventaire(m_user, categories);
    // ouvert is emitted before accept, so the view reloads while the dialog still exists.
    emit ouvert(inv.id);
    accept();
}

}  // namespace ui
