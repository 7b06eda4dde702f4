/*
 * Shows one day's end-of-day figures, for one till or for all, and hands the PDF of that day to a
 * progress window that makes it on another thread. charger reads the typed date through jour,
 * clears the previous load with vider, then builds four cards with carte and one titled table per
 * report section with tableau. Every widget a load creates is recorded in m_blocs, so the next
 * load can delete it. jour is the gate that both charger and pdf pass: on a refused date it
 * empties the display and shows why. The constructor fills the entry with today and loads it at
 * once.
 */
#include "ui/daily_report_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "ui/carte_chiffre.h"
#include "ui/progress_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// At most this many rows show at a time; the list scrolls to the others.
constexpr int LIGNES_VISIBLES_MAX = 8;

// The typed text with surrounding spaces trimmed by texte::trim, which reports::cle_de_date then
// turns into a day key.
std::string jour_saisi(const QLineEdit* e) {
    return texte::trim(ss(e->text()));
}

// A report row tagged with its position, because the table model needs an id per row. Ranks run 0,
// 1, 2… in the order the report gave the rows.
struct LigneNumerotee {
    std::int64_t rang;
    rapports::LigneRapport valeurs;
};

// Table model over report rows. Each cell is drawn by looking up its column's key in the row's
// values, so every report section can use it with its own column list.
class ModeleRapport : public ModeleTable<LigneNumerotee> {
public:
    // The column headers come from the same list as m_cles, in the same order, so a column index
    // always maps to its key.
    ModeleRapport(QObject* parent, const std::vector<rapports::ColonneRapport>& colonnes)
        : ModeleTable(parent, colonnes_de(colonnes)) {
        for (const auto& c : colonnes)
            m_cles.push_back(c.cle);
    }

protected:
    // colonne indexes m_cles directly. It stays in range because the model has exactly one column
    // per key.
    QString texte(const LigneNumerotee& l, int colonne) const override {
        return rapports::texte_cellule(l.valeurs, m_cles[static_cast<std::size_t>(colonne)]);
    }
    std::int64_t id_de(const LigneNumerotee& l) const override { return l.rang; }

private:
    // Every column is 120 wide. Keys that colonne_a_gauche accepts are left-aligned; all others
    // are right-aligned.
    static std::vector<Colonne> colonnes_de(const std::vector<rapports::ColonneRapport>& cs) {
        std::vector<Colonne> r;
        for (const auto& c : cs)
            r.push_back(
                {c.titre, 120, rapports::colonne_a_gauche(c.cle) ? Qt::AlignLeft : Qt::AlignRight});
        return r;
    }
    std::vector<std::string> m_cles;
};

}  // namespace

DailyReportDialog::DailyReportDialog(QWidget* parent, const std::optional<std::string>& caisse)
    : QDialog(parent), m_caisse(caisse) {
    setObjectName("rapport_journee");
    setWindowTitle(QStringLiteral("Rapport de fin de journée"));
    setFixedSize(620, 560);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* pile = pile_verticale(this);

    auto* barre = new QWidget(this);
    auto* ligne = rangee(barre);
    auto* titre_date = libelle(barre, QStringLiteral("Date (JJ/MM/AAAA) :"));
    ligne->addWidget(titre_date);
    ligne->addSpacing(8);
    m_date = entree(barre);
    m_date->setObjectName("entree_date");
    m_date->setFixedWidth(140);
    // The entry starts on today's date, in the DD/MM/YYYY form its label asks for, so the load at
    // the end of the constructor shows today.
    m_date->setText(qs(horloge::formater(horloge::maintenant(), "%d/%m/%Y")));
    titre_date->setBuddy(m_date);
    ligne->addWidget(m_date);
    auto* voir = bouton(barre, QStringLiteral("Voir"));
    voir->setFixedWidth(80);
    voir->setObjectName("bouton_voir");
    voir->setDefault(true);  // Enter in the date entry
    ligne->addSpacing(8);
    ligne->addWidget(voir);
    ligne->addSpacing(8);
    auto* quelle = libelle(barre, m_caisse ? QStringLiteral("Caisse : %1").arg(qs(*m_caisse))
                                           : QStringLiteral("Toutes les caisses"));
    quelle->setObjectName("label_caisse");
    ligne->addWidget(quelle);
    ligne->addStretch(1);
    auto* pdf = bouton(barre, QStringLiteral("🖨  Imprimer / PDF"));
    pdf->setFixedWidth(150);
    pdf->setObjectName("bouton_pdf");
    ligne->addWidget(pdf);
    empiler(pile, barre, {18, 18, 18, 8}, Placement::remplir);
    connect(voir, &QPushButton::clicked, this, protege(this, [this] { charger(); }));
    connect(pdf, &QPushButton::clicked, this, protege(this, [this] { this->pdf(); }));

    // Stays hidden until jour refuses a date. jour hides it again as soon as a date is accepted.
    m_message = libelle(this, QString(), 0, false, "danger");
    m_message->setObjectName("message_date");
    m_message->setWordWrap(true);
    m_message->hide();
    empiler(pile, m_message, {18, 4, 18, 4}, Placement::remplir);

    m_cadre_cartes = cadre(this);
    m_cadre_cartes->setObjectName("cadre_cartes");
    m_cartes = grille(m_cadre_cartes);
    // Equal stretch on the four columns gives the cards that charger places at columns 0 to 3 the
    // same width.
    for (int c = 0; c < 4; ++c)
        m_cartes->setColumnStretch(c, 1);
    empiler(pile, m_cadre_cartes, {18, 4, 18, 4}, Placement::remplir);

    auto* zone = zone_defilante(this, &m_contenu_tableaux);
    zone->setObjectName("zone_tableaux");
    m_tableaux = pile_verticale(m_contenu_tableaux);
    // This stretch must stay last. tableau inserts each block at count() - 1, so the blocks stack
    // at the top and the spare height stays below them.
    m_tableaux->addStretch(1);
    empiler(pile, zone, {18, 8, 18, 18}, Placement::remplir, 1);

    m_date->setFocus();
    // Runs only after every widget that charger touches (message, card frame, grid, table stack)
    // has been created.
    proteger(this, [this] { charger(); });
}

// Deletes each card and block of the last load. The grid and the final stretch stay, so the next
// load rebuilds into the same layouts.
void DailyReportDialog::vider() {
    for (QWidget* b : m_blocs)
        delete b;
    m_blocs.clear();
}

std::optional<std::string> DailyReportDialog::jour() {
    try {
        // Only ErreurMetier is caught here; any other exception from cle_de_date reaches the
        // caller.
        std::string cle = reports::cle_de_date(jour_saisi(m_date));
        m_message->hide();
        return cle;
    } catch (const ErreurMetier& e) {
        // No figures beside the refusal: those of another day would read as this one's.
        vider();
        m_cadre_cartes->hide();
        m_message->setText(QString::fromUtf8(e.what()));
        m_message->show();
        return std::nullopt;
    }
}

void DailyReportDialog::charger() {
    const auto cle = jour();
    if (!cle)
        return;
    vider();
    // An earlier refused date may have hidden the card frame.
    m_cadre_cartes->show();
    reports::RapportJournee r;
    // The previous blocks are already deleted at this point, so a failing report leaves the view
    // empty and shows its error in a box rather than in the date message.
    try {
        r = reports::rapport_journee(*cle, m_caisse);
    } catch (const std::exception& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Columns 0 to 3 match the four stretched grid columns set up in the constructor.
    carte(0, QStringLiteral("Ventes"), QString::number(r.nb_ventes));
    carte(1, QStringLiteral("Chiffre d'affaires"), qs(config::format_prix(r.ca_total)));
    carte(2, QStringLiteral("Bénéfice"), qs(config::format_prix(r.benefice)));
    carte(3, QStringLiteral("Taux de marge"), qs(reports::texte_taux(r.taux_marge)));

    tableau(QStringLiteral("Ventes par vendeur"),
            {{"Vendeur", "vendeur"}, {"Nb", "nb"}, {"CA", "ca"}}, rapports::lignes_vendeurs(r));
    // Column 2, which has the long header, is the one marked extensible. Sections called without
    // this argument pass -1 and mark none.
    tableau(QStringLiteral("Ventes par mode de paiement"),
            {{"Mode", "mode"},
             {"Nb", "nb"},
             {QStringLiteral("Encaissé, monnaie déduite, net des retours"), "ca"}},
            rapports::lignes_paiements(r), 2);
    tableau(QStringLiteral("Retours"), {{"Mode", "mode"}, {"Nb", "nb"}, {"Remboursé", "ca"}},
            rapports::lignes_retours(r));
    // Turnover put on account is no money; the repayments are. Only on a day that had them,
    // as on the printed report.
    if (auto credit = rapports::lignes_credit(r); !credit.empty())
        tableau(QStringLiteral("Crédit clients"),
                {{QStringLiteral("Opération"), "mode"}, {"Nb", "nb"}, {"Montant", "ca"}}, credit,
                0);
    // In this section the product name (column 1) is the extensible column.
    tableau(QStringLiteral("Top articles vendus"),
            {{"SKU", "sku"},
             {"Produit", "nom"},
             {"Qté", "qte"},
             {"CA", "ca"},
             {"Bénéfice", "benefice"}},
            rapports::lignes_articles(r), 1);
    // The drawer's figure first, with its terms: the count is made against it, not against
    // the cash row of the payments below.
    auto* especes = libelle(m_contenu_tableaux, rapports::texte_especes(r.especes), 0, true);
    especes->setObjectName("label_especes_caisse");
    especes->setWordWrap(true);
    // Index 0 puts the cash label above every table block inserted before it. It joins m_blocs so
    // the next load deletes it too.
    m_tableaux->insertWidget(0, especes);
    m_blocs.push_back(especes);
}

void DailyReportDialog::carte(int colonne, const QString& titre, const QString& valeur) {
    // Static, so one shape is shared by every card of every load.
    static const FormeCarte forme{"cadre", 22, 8, 0, 0};
    auto* c = new CarteChiffre(m_cadre_cartes, forme, titre, valeur);
    // All cards go on row 0, one per column.
    placer(m_cartes, c, 0, colonne, {6, 4, 6, 4});
    c->show();
    m_blocs.push_back(c);
}

void DailyReportDialog::tableau(const QString& titre,
                                const std::vector<rapports::ColonneRapport>& colonnes,
                                const std::vector<rapports::LigneRapport>& lignes, int extensible) {
    // The title and its table in one block, inserted before the final stretch.
    auto* bloc = new QWidget(m_contenu_tableaux);
    auto* pile = pile_verticale(bloc);
    empiler(pile, libelle(bloc, titre, 13, true), vertical(10, 4), Placement::gauche);
    // count() - 1 is the slot just before the stretch, so sections appear in the order charger
    // calls tableau.
    m_tableaux->insertWidget(m_tableaux->count() - 1, bloc);
    m_blocs.push_back(bloc);
    // An empty section gets its title and a placeholder label; no model or view is built for it.
    if (lignes.empty()) {
        auto* vide = libelle(bloc, QStringLiteral("Aucune donnée."), 0, false, "discret");
        vide->setObjectName("aucune_donnee");
        empiler(pile, vide, {}, Placement::gauche);
        return;
    }
    // Parented to the block, so deleting the block in vider also frees the model.
    auto* modele = new ModeleRapport(bloc, colonnes);
    std::vector<LigneNumerotee> numerotees;
    std::int64_t n = 0;
    for (const rapports::LigneRapport& l : lignes)
        numerotees.push_back({n++, l});
    modele->recharger(std::move(numerotees));
    auto* t = new VueTable(bloc, modele);
    t->setObjectName("tableau");
    // Three rows show three lines; twenty rows show eight and scroll.
    t->lignes_visibles(std::min<int>(static_cast<int>(n), LIGNES_VISIBLES_MAX), true);
    if (extensible >= 0)
        t->colonne_extensible(extensible);
    empiler(pile, t, {}, Placement::remplir);
}

// Checks the date exactly as charger does, but reads the entry as it is now. If the entry was
// edited after "Voir", the PDF covers the newly typed day, not the figures on screen.
void DailyReportDialog::pdf() {
    const auto cle = jour();
    if (!cle)
        return;
    // The day key and till are captured by value, so the work on the other thread uses nothing of
    // the dialog.
    auto* d = new ProgressDialog(this, QStringLiteral("Rapport PDF"),
                                 [cle = *cle, caisse = m_caisse](const progression::Rappel& r) {
                                     return reports::generer_rapport_journee_pdf(cle, r, caisse);
                                 });
    connect(d, &ProgressDialog::echoue, this, [this](const QString& message) {
        boites::erreur(this, QStringLiteral("Erreur"), message);
    });
    // The path of the generated file goes to ouvrir_en_arriere_plan.
    connect(d, &ProgressDialog::reussi, this,
            [this](const QString& chemin) { ouvrir_en_arriere_plan(this, ss(chemin)); });
    // QDialog::open shows the progress window window-modal and returns at once.
    d->open();
}

}  // namespace ui
