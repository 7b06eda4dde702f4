/*
 * Edits a goods receipt: a supplier and invoice header, then lines added by scanning codes into
 * m_bon, the receipt in progress, which ModeleReception shows in the table. A new receipt has no
 * m_reception until enregistrer stores it as a draft. valider saves the draft first, then
 * validates it in the store and reloads it, after which montrer_etat hides every editing control.
 * Each edit sets m_modifie, which a successful save clears and which reject checks before closing.
 * change is emitted after each save and each validation.
 */
#include "ui/reception_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "base/bornes.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/qr_generator.h"
#include "core/ticket.h"
#include "ui/label_format_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Names the button so it can be found by that name. The button is widened 16 past its natural size
// and followed by 8 of spacing in the row.
QPushButton* bouton_nomme(QWidget* parent, QHBoxLayout* rang, const char* nom, const QString& texte,
                          const char* role = "primaire") {
    auto* b = bouton(parent, texte, role);
    b->setObjectName(QString::fromLatin1(nom));
    b->setMinimumWidth(b->sizeHint().width() + 16);
    rang->addWidget(b);
    rang->addSpacing(8);
    return b;
}

// The shortcut is created on `sur` with the given context, but its action is connected with
// `garde` as receiver and wrapped by protege, like the buttons' actions.
void raccourci(QWidget* sur, const QKeySequence& touches, QWidget* garde,
               std::function<void()> action, Qt::ShortcutContext contexte = Qt::WindowShortcut) {
    auto* r = new QShortcut(touches, sur, nullptr, nullptr, contexte);
    QObject::connect(r, &QShortcut::activated, garde, protege(garde, std::move(action)));
}

// Only counts above one take the plural: 0 and 1 give "article", 2 gives "articles".
QString articles(std::int64_t n) {
    return n > 1 ? QStringLiteral("%1 articles").arg(n) : QStringLiteral("%1 article").arg(n);
}

}  // namespace

// Texts are left-aligned and amounts right-aligned. The dialog makes the "Produit" column the one
// that stretches.
ModeleReception::ModeleReception(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("SKU"), 110, Qt::AlignLeft},
                           {QStringLiteral("Produit"), 260, Qt::AlignLeft},
                           {QStringLiteral("Quantité"), 80, Qt::AlignRight},
                           {QStringLiteral("Coût unitaire"), 110, Qt::AlignRight},
                           {QStringLiteral("Montant"), 120, Qt::AlignRight},
                           {QStringLiteral("Coût moyen après"), 130, Qt::AlignRight}}) {}

QString ModeleReception::texte(const LigneEcranReception& l, int colonne) const {
    switch (colonne) {
        case Sku:
            return qs(l.ligne.sku);
        case Produit:
            return qs(l.ligne.nom);
        case Quantite:
            return QString::number(l.ligne.quantite);
        case Cout:
            return qs(config::format_nombre(l.ligne.cout_unitaire));
        case Montant:
            return qs(config::format_nombre(l.ligne.montant()));
        case CoutMoyen:
            // Left blank when the line has no average cost after receipt.
            return l.ligne.cout_apres ? qs(config::format_nombre(*l.ligne.cout_apres)) : QString();
    }
    return {};
}

ReceptionDialog::ReceptionDialog(QWidget* parent, const auth::Utilisateur& user,
                                 std::optional<std::int64_t> id)
    : QDialog(parent), m_user(user) {
    setObjectName("dialogue_reception");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // With an id, the stored receipt is loaded and becomes the starting content of m_bon. An
    // unknown id throws, so no dialog is built. Without an id, the receipt starts empty and
    // unsaved.
    if (id) {
        m_reception = receptions::reception_par_id(*id);
        if (!m_reception)
            throw ErreurMetier("Réception introuvable.");
        m_bon = receptions::BonEnCours(*m_reception);
    }
    m_fournisseurs = receptions::lister_fournisseurs();

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    m_titre = libelle(c, {}, 18, true);
    m_titre->setObjectName("label_titre");
    empiler(contenu, m_titre, {}, Placement::gauche);

    auto* entete = cadre(c);
    auto* rang_entete = rangee(entete);
    m_fournisseur = new QComboBox(entete);
    m_fournisseur->setObjectName("choix_fournisseur");
    // This placeholder sits at index 0, so supplier i of m_fournisseurs is at combo index i + 1,
    // which fournisseur_choisi and the loading loop both rely on.
    m_fournisseur->addItem(QStringLiteral("— Choisir le fournisseur —"));
    for (const auto& f : m_fournisseurs)
        m_fournisseur->addItem(qs(f.nom));
    auto* titre_fournisseur = libelle(entete, QStringLiteral("&Fournisseur :"));
    titre_fournisseur->setBuddy(m_fournisseur);
    rang_entete->addWidget(titre_fournisseur);
    rang_entete->addSpacing(6);
    rang_entete->addWidget(m_fournisseur, 1);
    rang_entete->addSpacing(16);
    m_facture = entree(entete, QStringLiteral("N° de la facture du fournisseur"));
    m_facture->setObjectName("entree_facture");
    auto* titre_facture = libelle(entete, QStringLiteral("Fa&cture :"));
    titre_facture->setBuddy(m_facture);
    rang_entete->addWidget(titre_facture);
    rang_entete->addSpacing(6);
    rang_entete->addWidget(m_facture, 1);
    empiler(contenu, entete, vertical(10, 0), Placement::remplir);

    auto* saisie = cadre(c);
    auto* rang_saisie = rangee(saisie);
    m_scan = entree(saisie, QStringLiteral("Scanner ou taper un code (n*CODE pour n unités)…"), 36);
    m_scan->setObjectName("entree_scan");
    rang_saisie->addWidget(m_scan, 1);
    empiler(contenu, saisie, vertical(10, 0), Placement::remplir);
    // m_edition collects what is shown only while the receipt is a draft (see montrer_etat).
    m_edition.push_back(saisie);

    m_scan_etat = libelle(c, {}, 13, true);
    m_scan_etat->setObjectName("label_scan");
    m_scan_etat->hide();
    empiler(contenu, m_scan_etat, vertical(6, 0), Placement::gauche);

    m_modele = new ModeleReception(this);
    m_table = new VueTable(c, m_modele);
    m_table->setObjectName("table_reception");
    m_table->lignes_visibles(10);
    m_table->colonne_extensible(ModeleReception::Produit);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    empiler(contenu, m_table, vertical(8, 0), Placement::remplir, 1);

    m_total = libelle(c, {}, 15, true);
    m_total->setObjectName("label_total");
    empiler(contenu, m_total, vertical(8, 0), Placement::droite);

    auto* lignes = cadre(c);
    auto* rang_lignes = rangee(lignes);
    auto* quantite = bouton_nomme(lignes, rang_lignes, "bouton_quantite",
                                  QStringLiteral("Quantité…  (Entrée)"), "neutre");
    auto* cout = bouton_nomme(lignes, rang_lignes, "bouton_cout",
                              QStringLiteral("Coût unitaire…  (F4)"), "neutre");
    auto* retirer = bouton_nomme(lignes, rang_lignes, "bouton_retirer",
                                 QStringLiteral("Retirer  (Suppr)"), "danger");
    rang_lignes->addStretch(1);
    empiler(contenu, lignes, vertical(8, 0), Placement::remplir);
    m_edition.push_back(lignes);

    auto* bas = cadre(c);
    auto* rang_bas = rangee(bas);
    m_bon_pdf =
        bouton_nomme(bas, rang_bas, "bouton_bon", QStringLiteral("📄 Bon de réception"), "neutre");
    m_etiquettes = bouton_nomme(bas, rang_bas, "bouton_etiquettes",
                                QStringLiteral("🏷 Étiquettes des articles reçus"), "neutre");
    rang_bas->addStretch(1);
    auto* enregistrer = bouton_nomme(bas, rang_bas, "bouton_enregistrer",
                                     QStringLiteral("Enregistrer le brouillon  (Ctrl+S)"));
    auto* valider = bouton_nomme(bas, rang_bas, "bouton_valider",
                                 QStringLiteral("✔ Valider la réception  (F2)"), "succes");
    auto* fermer = bouton_nomme(bas, rang_bas, "bouton_fermer", QStringLiteral("Fermer"), "neutre");
    empiler(contenu, bas, vertical(12, 0), Placement::remplir);
    m_edition.push_back(enregistrer);
    m_edition.push_back(valider);

    // Every button action runs through protege with this dialog as guard.
    auto relier = [this](QPushButton* b, auto action) {
        connect(b, &QPushButton::clicked, this, protege(this, [this, action] { action(this); }));
    };
    relier(quantite, [](ReceptionDialog* d) { d->saisir_quantite(); });
    relier(cout, [](ReceptionDialog* d) { d->saisir_cout(); });
    relier(retirer, [](ReceptionDialog* d) { d->retirer(); });
    relier(enregistrer, [](ReceptionDialog* d) { d->enregistrer(); });
    relier(valider, [](ReceptionDialog* d) { d->valider(); });
    relier(m_bon_pdf, [](ReceptionDialog* d) { d->ouvrir_bon(); });
    relier(m_etiquettes, [](ReceptionDialog* d) { d->imprimer_etiquettes(); });
    // Closing goes through reject, so unsaved changes are asked about.
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_scan, &QLineEdit::returnPressed, this, protege(this, [this] { scanner(); }));
    connect(m_table, &QAbstractItemView::activated, this,
            protege(this, [this] { saisir_quantite(); }));
    // Scoped to the table so that Delete inside the scan or invoice entry still edits text instead
    // of removing a line.
    raccourci(
        m_table, QKeySequence(Qt::Key_Delete), this, [this] { this->retirer(); },
        Qt::WidgetShortcut);
    raccourci(this, QKeySequence(Qt::Key_F4), this, [this] { saisir_cout(); });
    raccourci(this, QKeySequence(Qt::CTRL | Qt::Key_S), this, [this] { this->enregistrer(); });
    raccourci(this, QKeySequence(Qt::Key_F2), this, [this] { this->valider(); });
    // Any change of the header is a change to save.
    connect(m_fournisseur, qOverload<int>(&QComboBox::activated), this,
            [this] { m_modifie = true; });
    // Both signals fire only for the user's actions, so filling the header from a loaded receipt
    // below leaves m_modifie false.
    connect(m_facture, &QLineEdit::textEdited, this, [this] { m_modifie = true; });

    // A supplier missing from the list leaves the placeholder selected.
    if (m_reception) {
        m_facture->setText(qs(m_reception->reference_facture.value_or("")));
        for (std::size_t i = 0; i < m_fournisseurs.size(); ++i)
            if (m_reception->supplier_id == m_fournisseurs[i].id)
                m_fournisseur->setCurrentIndex(static_cast<int>(i) + 1);
    }
    montrer_etat();
    afficher();
    resize(900, 640);
    m_scan->setFocus();
}

// A receipt not yet saved counts as a draft. The PDF and the labels need a stored receipt, hence
// their enabling on m_reception. A validated receipt shows its date and validator ("?" when none),
// and the focus moves to the table because the scan entry is hidden.
void ReceptionDialog::montrer_etat() {
    const bool brouillon = !m_reception || m_reception->brouillon();
    for (QWidget* w : m_edition)
        w->setVisible(brouillon);
    m_fournisseur->setEnabled(brouillon);
    m_facture->setReadOnly(!brouillon);
    m_bon_pdf->setEnabled(m_reception.has_value());
    m_etiquettes->setEnabled(m_reception.has_value());
    if (!m_reception) {
        setWindowTitle(QStringLiteral("Nouvelle réception"));
        m_titre->setText(QStringLiteral("Nouvelle réception"));
    } else if (brouillon) {
        setWindowTitle(QStringLiteral("Réception #%1").arg(m_reception->id));
        m_titre->setText(QStringLiteral("Réception #%1 — brouillon").arg(m_reception->id));
    } else {
        setWindowTitle(QStringLiteral("Réception #%1").arg(m_reception->id));
        m_titre->setText(QStringLiteral("Réception #%1 — validée le %2 par %3")
                             .arg(m_reception->id)
                             .arg(qs(ticket::date_fr(m_reception->valide_le)),
                                  qs(m_reception->valide_par.value_or("?"))));
        m_table->setFocus();
    }
}

// Each row carries its index in m_bon.lignes() as its id, so the table's selected id is a line
// index. After rebuilding, choisie (an index) is selected again and scrolled into view.
void ReceptionDialog::afficher(std::optional<std::size_t> choisie) {
    std::vector<LigneEcranReception> lignes;
    std::int64_t rang = 0;
    for (const auto& l : m_bon.lignes())
        lignes.push_back({rang++, l});
    m_modele->recharger(std::move(lignes));
    if (choisie) {
        m_table->selectionner({static_cast<std::int64_t>(*choisie)});
        if (auto r = m_table->selectionModel()->selectedRows(); !r.isEmpty())
            m_table->scrollTo(r.front());
    }
    m_total->setText(QStringLiteral("Total : %1 — %2")
                         .arg(qs(config::format_prix(m_bon.total())), articles(m_bon.articles())));
}

// Empty text hides the status line.
void ReceptionDialog::dire(const QString& texte, const char* role) {
    m_scan_etat->setText(texte);
    set_role(m_scan_etat, role);
    m_scan_etat->setVisible(!texte.isEmpty());
}

// Reports a missing selection in the status line, not in a box, and returns the selected row's
// line index.
std::optional<std::size_t> ReceptionDialog::ligne_choisie() {
    auto id = m_table->id_selectionne();
    if (!id) {
        dire(QStringLiteral("Choisissez d'abord une ligne (flèches ou Tab vers la liste)."),
             "danger");
        return std::nullopt;
    }
    return static_cast<std::size_t>(*id);
}

// The placeholder (index 0) gives -1 and an empty combo gives -2; both mean no supplier.
std::optional<std::int64_t> ReceptionDialog::fournisseur_choisi() const {
    const int i = m_fournisseur->currentIndex() - 1;
    if (i < 0 || i >= static_cast<int>(m_fournisseurs.size()))
        return std::nullopt;
    return m_fournisseurs[static_cast<std::size_t>(i)].id;
}

void ReceptionDialog::scanner() {
    const std::string saisie = texte::trim(ss(m_scan->text()));
    // Cleared before parsing so that the next scan starts on an empty entry even when this one
    // fails.
    m_scan->clear();
    if (saisie.empty())
        return;
    try {
        // m_bon.scanner returns the index of the line the code added to or created. The message
        // shows that line's whole quantity, not only what this scan added.
        const std::size_t i = m_bon.scanner(saisie);
        const auto& l = m_bon.lignes()[i];
        m_modifie = true;
        dire(QStringLiteral("✔ %1 — %2 reçu(s) à %3")
                 .arg(qs(l.nom))
                 .arg(l.quantite)
                 .arg(qs(config::format_prix(l.cout_unitaire))),
             "succes");
        afficher(i);
    } catch (const ErreurMetier& e) {
        // No box: the scanner's next code must reach the entry.
        QApplication::beep();
        dire(QStringLiteral("✖ ") + qs(e.what()), "danger");
    }
}

void ReceptionDialog::saisir_quantite() {
    // A validated receipt ignores edits. A new receipt (no m_reception) is editable.
    if (m_reception && !m_reception->brouillon())
        return;
    auto i = ligne_choisie();
    if (!i)
        return;
    const auto& l = m_bon.lignes()[*i];
    auto saisi = boites::saisie(this, QStringLiteral("Quantité reçue"),
                                QStringLiteral("Quantité reçue de « %1 » (actuellement %2) :")
                                    .arg(qs(l.nom))
                                    .arg(l.quantite));
    // A cancelled or blank answer keeps the quantity. An accepted one must lie between 1 and
    // bornes::QUANTITE_MAX, otherwise lire_nombre throws and the error is shown in a box.
    if (saisi && !saisi->trimmed().isEmpty()) {
        try {
            m_bon.fixer_quantite(*i, static_cast<std::int64_t>(config::lire_nombre(
                                         ss(*saisi), "Quantité reçue", 1,
                                         static_cast<double>(bornes::QUANTITE_MAX), true)));
            m_modifie = true;
        } catch (const ErreurMetier& e) {
            boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        }
    }
    // Redrawn in every case, selecting the same line again, then focus returns to the scan entry
    // for the next code.
    afficher(i);
    m_scan->setFocus();
}

void ReceptionDialog::saisir_cout() {
    if (m_reception && !m_reception->brouillon())
        return;
    auto i = ligne_choisie();
    if (!i)
        return;
    const auto& l = m_bon.lignes()[*i];
    auto saisi = boites::saisie(this, QStringLiteral("Coût unitaire"),
                                QStringLiteral("Coût unitaire de « %1 » sur la facture "
                                               "(actuellement %2) :")
                                    .arg(qs(l.nom), qs(config::format_prix(l.cout_unitaire))));
    if (saisi && !saisi->trimmed().isEmpty()) {
        try {
            m_bon.fixer_cout(
                *i, config::lire_montant(ss(*saisi), "Coût unitaire", 0, config::MONTANT_MAX));
            m_modifie = true;
        } catch (const ErreurMetier& e) {
            boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        }
    }
    afficher(i);
    m_scan->setFocus();
}

void ReceptionDialog::retirer() {
    if (m_reception && !m_reception->brouillon())
        return;
    auto i = ligne_choisie();
    if (!i)
        return;
    const QString nom = qs(m_bon.lignes()[*i].nom);
    m_bon.retirer(*i);
    m_modifie = true;
    dire(QStringLiteral("« %1 » retiré de la réception.").arg(nom), "discret");
    // The selection stays at the same index, or moves to the new last line. For example, removing
    // index 2 of 3 lines selects min(2, 1) = 1. When no line is left, nothing is selected.
    afficher(m_bon.lignes().empty() ? std::nullopt
                                    : std::optional(std::min(*i, m_bon.lignes().size() - 1)));
}

// Returns false when the receipt is validated or the store refuses. valider relies on this to
// stop. An id of 0 asks for a new receipt. The receipt is then reread by the returned id, so
// m_reception is set from then on.
bool ReceptionDialog::enregistrer() {
    if (m_reception && !m_reception->brouillon())
        return false;
    receptions::Brouillon b;
    b.id = m_reception ? m_reception->id : 0;
    b.supplier_id = fournisseur_choisi();
    b.reference_facture = ss(m_facture->text());
    b.lignes = m_bon.saisies();
    try {
        const std::int64_t id = receptions::enregistrer_brouillon(b, m_user);
        m_reception = receptions::reception_par_id(id);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return false;
    }
    m_modifie = false;
    montrer_etat();
    dire(QStringLiteral("✔ Brouillon enregistré : rien n'est encore entré en stock."), "succes");
    emit change();
    return true;
}

void ReceptionDialog::valider() {
    if (m_reception && !m_reception->brouillon())
        return;
    // The checks run from cheapest to the confirmation box. The draft is saved before validation
    // so that the store validates exactly the lines on screen.
    if (m_bon.lignes().empty()) {
        dire(QStringLiteral("✖ La réception est vide : scannez les produits reçus."), "danger");
        return;
    }
    if (!fournisseur_choisi()) {
        boites::erreur(this, QStringLiteral("Erreur"),
                       QStringLiteral("Choisissez le fournisseur de la réception avant de la "
                                      "valider."));
        m_fournisseur->setFocus();
        return;
    }
    if (!boites::oui_non(
            this, QStringLiteral("Valider la réception"),
            QStringLiteral("Valider la réception : %1 pour %2 ?\nLe stock et le coût "
                           "moyen des produits seront mis à jour ; la réception ne "
                           "pourra plus être modifiée.")
                .arg(articles(m_bon.articles()), qs(config::format_prix(m_bon.total())))))
        return;
    if (!enregistrer())
        return;
    try {
        // If validation is refused, the draft saved just before stays stored and editable.
        m_reception = receptions::valider_reception(m_reception->id, m_user);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Validation refusée"), qs(e.what()));
        return;
    }
    // m_bon is rebuilt from the validated receipt, so the table shows what the store recorded.
    m_bon = receptions::BonEnCours(*m_reception);
    montrer_etat();
    afficher();
    dire(
        QStringLiteral("✔ Réception #%1 validée : stock et coûts mis à jour.").arg(m_reception->id),
        "succes");
    emit change();
}

void ReceptionDialog::ouvrir_bon() {
    if (!m_reception)
        return;
    // The PDF is built from the stored receipt by its id, so edits not yet saved are not in it.
    ouvrir_en_arriere_plan(this, receptions::generer_bon_reception_pdf(m_reception->id), {},
                           "le bon de réception");
}

void ReceptionDialog::imprimer_etiquettes() {
    if (!m_reception)
        return;
    auto* choix = new LabelFormatDialog(this, false);
    const std::int64_t id = m_reception->id;
    // The copy count the format dialog passes is ignored. A missing barcode module is shown in a
    // box, while other errors are left to proteger.
    connect(choix, &LabelFormatDialog::choisi, this,
            [this, id](const std::string& format, std::int64_t) {
                proteger(this, [&] {
                    std::string chemin;
                    try {
                        chemin = receptions::etiquettes_reception(id, format);
                    } catch (const qr_generator::ModuleCodesBarresManquant& e) {
                        boites::erreur(this, QStringLiteral("Code-barres"), qs(e.what()));
                        return;
                    }
                    ouvrir_en_arriere_plan(this, chemin, {}, "la planche d'étiquettes");
                });
            });
    choix->open();
}

void ReceptionDialog::reject() {
    proteger(this, [this] {
        // m_modifie is the only thing checked: once saved or validated, closing asks nothing.
        if (m_modifie &&
            !boites::oui_non(this, QStringLiteral("Fermer"),
                             QStringLiteral("Les changements de cette réception ne sont pas "
                                            "enregistrés. Fermer sans les enregistrer ?"),
                             true))
            return;
        QDialog::reject();
    });
}

}  // namespace ui
