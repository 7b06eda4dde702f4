/*
 * Searches past sales. A grid of filter entries feeds rechercher, which packs the typed text into
 * a SaisieFiltre, has historique parse it, passes it with the user through historique::pour, and
 * reloads the paged model. The model reads rows in spans asked for through preparer, so
 * preparer_visibles runs after each search, scroll and range change with the span now in view. A
 * non-admin gets the dates and cashier locked to today and to themselves. Activating a row opens
 * that sale's details. SalesHistoryDialog wraps the view in a modal window and runs the first
 * search at once.
 */
#include "ui/historique_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <climits>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/paiements.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {
// "2026-05-09T15:30:00" as screens show it: "09/05/2026 15:30".
QString date_fr(const std::string& iso) {
    // A string that lire_horodatage cannot read is shown as it came. Hours and minutes are padded
    // to two digits, so 9:05 becomes "09:05".
    auto h = horloge::lire_horodatage(iso);
    if (!h)
        return qs(iso);
    return QStringLiteral("%1 %2:%3")
        .arg(qs(h->date.fr()))
        .arg(h->heure, 2, 10, QLatin1Char('0'))
        .arg(h->minute, 2, 10, QLatin1Char('0'));
}
}  // namespace

ModeleHistorique::ModeleHistorique(QObject* parent)
    : ModelePagine(parent, {{"N°", 70, Qt::AlignHCenter},
                            {"Date", 140, Qt::AlignHCenter},
                            {"Caissier", 100, Qt::AlignLeft},
                            {"Caisse", 80, Qt::AlignHCenter},
                            {"Paiement", 120, Qt::AlignLeft},
                            {"Total", 100, Qt::AlignRight}}) {}

QString ModeleHistorique::texte_rang(int rang, int colonne) const {
    // Reads the sale at this rank from the model's window, which preparer_visibles fills for the
    // rows in view.
    const historique::VenteTrouvee& v = *m_fenetre.lu(rang);
    switch (colonne) {
        case Numero:
            return QString::number(v.id);
        case Date:
            return date_fr(v.date);
        case Caissier:
            // A sale with no cashier or no till shows a dash.
            return qs(v.vendeur.value_or("—"));
        case Caisse:
            return qs(v.caisse.value_or("—"));
        case Paiement:
            return qs(v.mode_paiement);
        case Total:
            return qs(config::format_prix(v.total));
    }
    return {};
}

HistoryView::HistoryView(QWidget* parent, const auth::Utilisateur& user)
    : QWidget(parent), m_user(user) {
    setObjectName("historique_ventes");
    auto* pile = pile_verticale(this);
    auto* formulaire = new QWidget(this);
    auto* g = grille(formulaire);
    // Fields fill the grid four per row, each taking a label column and an entry column. Du, Au,
    // N° and Montant fill row 0. Produit, Client, Mode and Référence fill row 1. Caissier and
    // Caisse fill row 2, which leaves the button at row 2, column 4.
    int colonne = 0, ligne = 0;
    auto champ = [&](const QString& titre, QWidget* w, const char* nom) {
        w->setObjectName(nom);
        auto* l = libelle(formulaire, titre);
        l->setBuddy(w);
        placer(g, l, ligne, colonne, cotes(4, 4), Placement::droite);
        placer(g, w, ligne, colonne + 1, cotes(0, 8), Placement::remplir);
        colonne += 2;
        if (colonne >= 8) {
            colonne = 0;
            ++ligne;
        }
    };
    auto texte = [&](const QString& titre, const QString& indication, const char* nom) {
        auto* e = entree(formulaire, indication);
        champ(titre, e, nom);
        // Enter in any text entry runs the search, as the button does.
        connect(e, &QLineEdit::returnPressed, this, protege(this, [this] { rechercher(); }));
        return e;
    };
    m_du = texte(QStringLiteral("&Du"), QStringLiteral("JJ/MM/AAAA"), "entree_du");
    m_au = texte(QStringLiteral("&Au"), QStringLiteral("JJ/MM/AAAA"), "entree_au");
    m_numero = texte(QStringLiteral("&N°"), QStringLiteral("12 ou VENTE-12"), "entree_numero");
    m_montant = texte(QStringLiteral("&Montant"), {}, "entree_montant");
    m_produit = texte(QStringLiteral("&Produit"), QStringLiteral("nom, SKU, marque, code"),
                      "entree_produit");
    m_client =
        texte(QStringLiteral("C&lient"), QStringLiteral("nom ou téléphone"), "entree_client");
    // "Tous" is index 0, and rechercher sends an empty mode for it.
    QStringList modes{QStringLiteral("Tous")};
    for (const auto& m : paiements::lister_modes())
        modes << qs(m.nom);
    m_mode = menu_options(formulaire, modes, modes.front());
    champ(QStringLiteral("M&ode"), m_mode, "menu_mode");
    m_reference = texte(QStringLiteral("&Référence"), QStringLiteral("réf. Mobile Money…"),
                        "entree_reference_paiement");
    m_caissier = texte(QStringLiteral("&Caissier"), {}, "entree_caissier");
    m_caisse = texte(QStringLiteral("Cai&sse"), {}, "entree_caisse");
    auto* chercher = bouton(formulaire, QStringLiteral("🔍 Rechercher"));
    chercher->setObjectName("bouton_rechercher");
    placer(g, chercher, ligne, colonne, cotes(4, 4), Placement::remplir, false, 1, 2);
    connect(chercher, &QPushButton::clicked, this, protege(this, [this] { rechercher(); }));
    empiler(pile, formulaire, vertical(8, 4), Placement::remplir);

    if (m_user.role != "admin") {
        // A cashier's own sales of the day: the form says so rather than pretending.
        const auto aujourdhui = horloge::lire_date(horloge::aujourdhui());
        // If today's date cannot be read, both date entries stay empty but are still locked.
        const QString jour = aujourdhui ? qs(aujourdhui->fr()) : QString();
        m_du->setText(jour);
        m_au->setText(jour);
        m_caissier->setText(qs(m_user.nom_utilisateur));
        // Disabled entries still give rechercher their text, so the locked values take part in
        // every search.
        for (QLineEdit* e : {m_du, m_au, m_caissier})
            e->setEnabled(false);
    }

    m_nombre = libelle(this, {}, 0, false, "discret");
    m_nombre->setObjectName("label_nombre");
    empiler(pile, m_nombre, vertical(0, 4), Placement::gauche);
    m_erreur = libelle(this, {}, 0, false, "danger");
    m_erreur->setObjectName("label_erreur");
    m_erreur->setWordWrap(true);
    m_erreur->hide();
    empiler(pile, m_erreur, vertical(0, 4), Placement::remplir);

    m_modele = new ModeleHistorique(this);
    m_table = new VueTable(this, m_modele);
    m_table->setObjectName("table_historique");
    m_table->barre_verticale();
    empiler(pile, m_table, {}, Placement::remplir, true);
    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex& i) {
        proteger(this, [&] {
            // Nothing opens unless both the clicked index is valid and the table has a selected
            // id.
            if (auto id = m_table->id_selectionne(); id && i.isValid())
                ouvrir(*id);
        });
    });
    // Scrolling, and a change of range (a new row count or a resize), both ask the model for the
    // rows now in view.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            protege(this, [this] { preparer_visibles(); }));
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            protege(this, [this] { preparer_visibles(); }));
}

void HistoryView::rechercher() {
    historique::SaisieFiltre s;
    s.du = ss(m_du->text());
    s.au = ss(m_au->text());
    s.numero = ss(m_numero->text());
    s.montant = ss(m_montant->text());
    s.produit = ss(m_produit->text());
    s.client = ss(m_client->text());
    s.mode = m_mode->currentIndex() > 0 ? ss(m_mode->currentText()) : std::string();
    s.reference = ss(m_reference->text());
    s.vendeur = ss(m_caissier->text());
    s.caisse = ss(m_caisse->text());
    historique::FiltreVentes filtre;
    try {
        filtre = historique::pour(historique::lire_filtre(s), m_user);
    } catch (const ErreurMetier& e) {
        m_erreur->setText(QString::fromUtf8(e.what()));
        m_erreur->show();
        return;
    }
    m_modele->recharger(filtre);
    // After a successful reload, the error label is shown or hidden by the model's own error in
    // preparer_visibles.
    preparer_visibles();
    if (m_modele->rowCount() > 0)
        m_table->setCurrentIndex(m_modele->index(0, 0));
    m_nombre->setText(QStringLiteral("%1 vente(s)").arg(m_modele->nombre()));
}

void HistoryView::preparer_visibles() {
    // The floor of 1 avoids dividing by zero before rows have a height. With a 300 px viewport, 25
    // px rows and row 40 at the top, ranks 40 to 53 are prepared (40 + 12 + 1).
    const int hauteur = std::max(m_table->hauteur_ligne(), 1);
    int premiere = m_table->indexAt(QPoint(1, 1)).row();
    // indexAt gives -1 when no row lies at the top-left point, so the scroll bar's value is taken
    // as the first rank.
    if (premiere < 0)
        premiere = m_table->verticalScrollBar()->value();
    m_modele->preparer(premiere, premiere + m_table->viewport()->height() / hauteur + 1);
    const auto& erreur = m_modele->erreur();
    m_erreur->setVisible(erreur.has_value());
    if (erreur)
        m_erreur->setText(qs(*erreur));
}

// QDialog::open shows the sale's details window-modal over the view.
void HistoryView::ouvrir(std::int64_t sale_id) {
    (new SaleDetailsDialog(this, sale_id, m_user))->open();
}

SalesHistoryDialog::SalesHistoryDialog(QWidget* parent, const auth::Utilisateur& user)
    : QDialog(parent) {
    setObjectName("fenetre_mes_ventes");
    setWindowTitle(user.role == "admin" ? QStringLiteral("Ventes")
                                        : QStringLiteral("Mes ventes du jour"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* pile = pile_verticale(this);
    auto* vue = new HistoryView(this, user);
    empiler(pile, vue, partout(12), Placement::remplir, true);
    resize(900, 560);
    // The first search runs once the view is built, so the list is filled on opening. Focus then
    // goes to the table, found by the name that HistoryView gave it.
    vue->rechercher();
    vue->findChild<QWidget*>("table_historique")->setFocus();
}

}  // namespace ui
