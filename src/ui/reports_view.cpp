/*
 * Builds the reports screen: a header with four buttons, five cards of today's figures, and tabs
 * for margins, stock alerts, recent stock movements, recent sales, the sales history and three
 * till tabs. rafraichir fills all of them from one reports::lire_ecran_rapports call for the
 * chosen till, and sets the margins tab back to today. The period buttons and the till menu reload
 * only the margins, through charger_marges. m_periode keeps the last period asked for, so that
 * changing the till reruns it. The daily report and the Excel export open dialogs, given the till
 * chosen at the time.
 */
#include "ui/reports_view.h"
#include "ui/changes_notifier.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <exception>

#include "base/config.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/reports_ecran.h"
#include "core/ticket.h"
#include "ui/carte_chiffre.h"
#include "ui/daily_report_dialog.h"
#include "ui/historique_view.h"
#include "ui/progress_dialog.h"
#include "ui/reports_caisse.h"
#include "ui/reports_remises.h"
#include "ui/reports_textes.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Names read from the left, amounts from the right, the rest centred.
Colonne decrire(const char* titre, int largeur, Qt::Alignment a = Qt::AlignHCenter) {
    // Titles are read as UTF-8 because several carry accented letters.
    return {QString::fromUtf8(titre), largeur, a};
}

QString cellule(const QStringList& ligne, int colonne) {
    // A column beyond the row's cells gives an empty cell instead of an out-of-range read.
    return colonne < ligne.size() ? ligne[colonne] : QString();
}

// `w` with `n` pixels on either side, in a row.
void ajouter(QHBoxLayout* rangee, QWidget* w, int n) {
    // Two neighbouring widgets added this way end up 2n pixels apart.
    rangee->addSpacing(n);
    rangee->addWidget(w);
    rangee->addSpacing(n);
}

// The period buttons, and the summary at the right end; below them, right-aligned, when
// the window is too narrow for both on one line (the summary is never cut).
class BarrePeriode : public QWidget {
public:
    // The group gets stretch 1 and the summary 0, so spare width goes to the buttons' side. The
    // summary's minimum width of 1 keeps its text from setting the bar's minimum width; adapter
    // decides when it moves below.
    explicit BarrePeriode(QWidget* parent) : QWidget(parent) {
        m_boite = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_boite->setContentsMargins(0, 0, 8, 0);
        m_boite->setSpacing(0);
        groupe = new QWidget(this);
        resume = libelle(this, {}, 13, true);
        resume->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        resume->setMinimumWidth(1);
        m_boite->addWidget(groupe, 1, Qt::AlignLeft);
        m_boite->addWidget(resume, 0, Qt::AlignRight);
    }
    QWidget* groupe;
    QLabel* resume;

protected:
    void resizeEvent(QResizeEvent* e) override {
        // The base handler runs first so that width() already holds the new size when adapter
        // reads it.
        QWidget::resizeEvent(e);
        adapter();
    }
    // A new summary asks for a new layout: it may no longer fit beside the buttons.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            adapter();
        return QWidget::event(e);
    }

private:
    // The need is both natural widths plus the 8-pixel right margin: buttons of 420 and a summary
    // of 300 need 728, so at 700 pixels the two stack. The direction is set only when it changes,
    // so a layout request does not lead to another change each time adapter runs.
    void adapter() {
        const int besoin = groupe->sizeHint().width() + resume->sizeHint().width() + 8;
        const auto sens = width() >= besoin ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (sens != m_boite->direction())
            m_boite->setDirection(sens);
    }
    QBoxLayout* m_boite;
};

// The margins tab already has a vertical layout holding its period bar, so the table goes under
// it. A fresh tab gets a new layout. Either way the table takes the remaining height.
VueTable* table(QWidget* conteneur, const char* nom, QAbstractItemModel* modele) {
    auto* t = new VueTable(conteneur, modele);
    t->setObjectName(QString::fromLatin1(nom));
    t->barre_verticale();
    auto* pile = qobject_cast<QVBoxLayout*>(conteneur->layout());
    if (!pile)
        pile = pile_verticale(conteneur);
    empiler(pile, t, {}, Placement::remplir, 1);
    return t;
}

// The tab's object name is also its visible title.
QWidget* onglet(QTabWidget* onglets, const QString& nom) {
    auto* w = new QWidget(onglets);
    w->setObjectName(nom);
    onglets->addTab(w, nom);
    return w;
}

}  // namespace

// Seven columns, in the order of rapports::ligne_marge's cells.
ModeleMarges::ModeleMarges(QObject* parent)
    : ModeleTable(parent, {decrire("SKU", 80), decrire("Produit", 200, Qt::AlignLeft),
                           decrire("Qté vendue", 90), decrire("Ventes (CA)", 110, Qt::AlignRight),
                           decrire("Coût d'achat", 110, Qt::AlignRight),
                           decrire("Bénéfice", 110, Qt::AlignRight), decrire("Marge %", 80)}) {}

// The whole row of strings is rebuilt for each cell asked for, and only column c is kept.
QString ModeleMarges::texte(const LigneMarge& l, int c) const {
    return cellule(rapports::ligne_marge(l.marge), c);
}

ModeleAlertes::ModeleAlertes(QObject* parent)
    : ModeleTable(parent, {decrire("SKU", 90), decrire("Produit", 240, Qt::AlignLeft),
                           decrire("Stock", 80), decrire("Seuil", 80)}) {}

QString ModeleAlertes::texte(const catalogue::Produit& p, int c) const {
    return cellule(rapports::ligne_alerte(p), c);
}

ModeleMouvements::ModeleMouvements(QObject* parent)
    : ModeleTable(parent, {decrire("Date", 150), decrire("SKU", 90),
                           decrire("Produit", 200, Qt::AlignLeft), decrire("Type", 100),
                           decrire("Qté", 70), decrire("Motif", 160, Qt::AlignLeft)}) {}

QString ModeleMouvements::texte(const inventory::MouvementHistorique& m, int c) const {
    return cellule(rapports::ligne_mouvement(m), c);
}

ModeleVentes::ModeleVentes(QObject* parent)
    : ModeleTable(parent, {decrire("N°", 60), decrire("Date", 160),
                           decrire("Total", 100, Qt::AlignRight), decrire("Paiement", 120)}) {}

QString ModeleVentes::texte(const sales::Vente& v, int c) const {
    return cellule(rapports::ligne_vente(v), c);
}

ReportsView::ReportsView(QWidget* parent, const auth::Utilisateur& user) : Vue(parent) {
    setObjectName("vue_rapports");
    // The alerts follow the other tills' sales while the screen is seen.
    sur_stock_ou_catalogue(this, [this] { rafraichir(); });
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    // Row 3 holds the tabs, so they take the spare height.
    g->setRowStretch(3, 1);

    // Header: the title, then the four buttons at the right.
    auto* entete = new QWidget(this);
    auto* ligne = rangee(entete);
    ligne->addWidget(libelle(entete, QStringLiteral("Rapports"), 24, true));
    ligne->addStretch(1);
    auto bouton_entete = [&](const char* nom, const char* texte, int largeur,
                             std::function<void()> fn) {
        auto* b = bouton(entete, QString::fromUtf8(texte));
        b->setFixedWidth(largeur);
        b->setObjectName(nom);
        connect(b, &QPushButton::clicked, this, protege(this, std::move(fn)));
        ajouter(ligne, b, 4);
    };
    bouton_entete("bouton_rapport_jour", "📋 Rapport du jour", 160, [this] { rapport_jour(); });
    bouton_entete("bouton_excel_mois", "📊 Excel — ce mois", 160, [this] { excel("mois"); });
    bouton_entete("bouton_excel_tout", "📊 Excel — tout", 130, [this] { excel("tout"); });
    // Refreshing takes the same path as showing the screen.
    bouton_entete("bouton_rafraichir", "⟳ Rafraîchir", 110, [this] { on_show(); });
    placer(g, entete, 0, 0, vertical(0, 10));

    // Today's cards.
    auto* cartes = new QWidget(this);
    auto* gc = grille(cartes);
    for (int c = 0; c < 5; ++c)
        gc->setColumnStretch(c, 1);
    const QString zero = qs(config::format_prix(0.0));
    // Static, so all cards of every instance share one shape.
    static const FormeCarte forme{"panneau", 28, 10, 10, 10};
    auto carte = [&](int colonne, const char* nom, const QString& titre, const QString& valeur,
                     const char* role) {
        auto* c = new CarteChiffre(cartes, forme, titre, valeur, role);
        c->setObjectName(QString::fromLatin1(nom));
        placer(gc, c, 0, colonne, cotes(6, 6));
        // Only the value label is kept, since refreshes change nothing else on the card.
        return c->valeur();
    };
    m_ventes = carte(0, "carte_ventes", QStringLiteral("Ventes aujourd'hui"), "0", nullptr);
    m_ca = carte(1, "carte_ca", QStringLiteral("Chiffre d'affaires"), zero, nullptr);
    m_benefice =
        carte(2, "carte_benefice", QStringLiteral("Bénéfice du jour"), zero, "chiffre_succes");
    m_alertes =
        carte(3, "carte_alertes", QStringLiteral("Produits en alerte"), "0", "chiffre_danger");
    // What the shelves are worth at cost: the receptions' weighted averages.
    m_valeur_stock =
        carte(4, "carte_valeur_stock", QStringLiteral("Valeur du stock"), zero, nullptr);
    placer(g, cartes, 1, 0);

    auto* onglets = new QTabWidget(this);
    onglets->setObjectName("onglets_rapports");
    placer(g, onglets, 3, 0, vertical(12, 0), Placement::remplir, true);

    // Margins: the period bar, then the table.
    QWidget* marges = onglet(onglets, QStringLiteral("Marges / Bénéfices"));
    auto* pile = pile_verticale(marges);
    auto* barre = new BarrePeriode(marges);
    auto* lb = rangee(barre->groupe);
    lb->addSpacing(8);
    lb->addWidget(libelle(barre->groupe, QStringLiteral("Période :")));
    auto periode = [&](const char* nom, const char* texte, const char* cle) {
        auto* b = bouton(barre->groupe, QString::fromUtf8(texte));
        b->setFixedWidth(100);
        b->setObjectName(nom);
        connect(b, &QPushButton::clicked, this,
                protege(this, [this, cle] { charger_marges(cle); }));
        ajouter(lb, b, 3);
    };
    periode("bouton_jour", "Aujourd'hui", "jour");
    periode("bouton_mois", "Ce mois", "mois");
    periode("bouton_tout", "Tout", "tout");
    lb->addSpacing(8);
    m_caisse = new QComboBox(barre->groupe);
    m_caisse->setObjectName("menu_caisse");
    m_caisse->setAccessibleName(QStringLiteral("Caisse"));
    // QComboBox::activated fires only on a user's choice, so rebuilding the menu in maj_caisses
    // does not reload the margins. A new till reruns the last period, not today.
    connect(m_caisse, &QComboBox::activated, this,
            protege(this, [this] { charger_marges(m_periode); }));
    ajouter(lb, m_caisse, 3);
    m_resume = barre->resume;
    m_resume->setObjectName("label_resume");
    empiler(pile, barre, vertical(6, 6), Placement::remplir);
    m_marges = new ModeleMarges(this);
    // The table goes into the layout created above, under the bar.
    table(marges, "table_marges", m_marges);

    m_modele_alertes = new ModeleAlertes(this);
    table(onglet(onglets, QStringLiteral("Alertes stock")), "table_alertes", m_modele_alertes);
    m_mouvements = new ModeleMouvements(this);
    table(onglet(onglets, QStringLiteral("Derniers mouvements")), "table_mouvements", m_mouvements);
    m_modele_ventes = new ModeleVentes(this);
    table(onglet(onglets, QStringLiteral("Ventes récentes")), "table_ventes", m_modele_ventes);
    auto* historique = new HistoryView(onglets, user);
    onglets->addTab(historique, QStringLiteral("Ventes"));
    ajouter_onglets_caisse(onglets);

    // The first fill. The till menu already exists, so caisse_choisie reads it, with nothing
    // chosen yet.
    on_show();
}

void ReportsView::on_show() {
    proteger(this, [this] { rafraichir(); });
}

void ReportsView::rafraichir() {
    // Every figure in one read of the store.
    reports::EcranRapports e = reports::lire_ecran_rapports(caisse_choisie());
    maj_caisses(e.caisses);

    m_ventes->setText(QString::number(e.ventes_du_jour.nombre));
    m_ca->setText(qs(config::format_prix(e.ventes_du_jour.chiffre_affaires)));
    m_benefice->setText(qs(config::format_prix(e.marge_du_jour.benefice)));
    m_alertes->setText(QString::number(static_cast<qlonglong>(e.alertes.size())));
    m_valeur_stock->setText(qs(config::format_prix(e.valeur_stock)));

    // The margins tab back to today: every till's, unless one is chosen.
    m_periode = "jour";
    // After maj_caisses, a till that has left the list gives no choice, and the screen falls back
    // to the margin of every till. Both conditions are needed: a chosen till whose margin is
    // absent also falls back.
    afficher_marges(caisse_choisie() && e.marge_de_la_caisse ? *e.marge_de_la_caisse
                                                             : e.marge_du_jour);

    m_modele_alertes->recharger(std::move(e.alertes));
    m_mouvements->recharger(std::move(e.mouvements));
    m_modele_ventes->recharger(std::move(e.ventes));
    m_paiements->montrer_jour(e.paiements, e.especes);
    m_remises->montrer_jour(std::move(e.remises), std::move(e.ventes_sous_cout));
    m_sessions->montrer_jour(std::move(e.sessions));
}

// Each tab's object name doubles as its title.
void ReportsView::ajouter_onglets_caisse(QTabWidget* onglets) {
    m_paiements = new PaymentsTab(onglets);
    m_paiements->setObjectName(QStringLiteral("Paiements par mode"));
    onglets->addTab(m_paiements, m_paiements->objectName());
    m_remises = new DiscountsTab(onglets);
    m_remises->setObjectName(QStringLiteral("Remises"));
    onglets->addTab(m_remises, m_remises->objectName());
    m_sessions = new SessionsTab(onglets);
    m_sessions->setObjectName(QStringLiteral("Sessions de caisse"));
    onglets->addTab(m_sessions, m_sessions->objectName());
}

void ReportsView::charger_marges(const std::string& periode) {
    // The period is stored before reading, so the till menu can rerun it later.
    m_periode = periode;
    const rapports::Periode p = rapports::periode_marges(periode);
    afficher_marges(reports::marge_periode(p.debut, p.fin, caisse_choisie()));
}

std::optional<std::string> ReportsView::caisse_choisie() const {
    // Index 0 is "Toutes les caisses" and -1 means an empty menu: both mean no till filter.
    if (!m_caisse || m_caisse->currentIndex() <= 0)
        return std::nullopt;
    return ss(m_caisse->currentText());
}

void ReportsView::maj_caisses(const std::vector<std::string>& caisses) {
    // Another till may have recorded its first sale since: the list is read again, the
    // choice kept while its till is still listed.
    const QString avant = m_caisse->currentIndex() > 0 ? m_caisse->currentText() : QString();
    // clear() leaves the index at -1 until it is set again below.
    m_caisse->clear();
    m_caisse->addItem(QStringLiteral("Toutes les caisses"));
    for (const std::string& c : caisses)
        m_caisse->addItem(qs(c));
    // findText gives -1 for a till no longer listed, and max turns that into 0, all tills.
    m_caisse->setCurrentIndex(std::max(0, m_caisse->findText(avant)));
    if (avant.isEmpty())
        m_caisse->setCurrentIndex(0);
}

void ReportsView::afficher_marges(const reports::MargePeriode& m) {
    std::vector<LigneMarge> lignes;
    std::int64_t rang = 0;
    // Ranks restart at 0 on each reload and serve only as row ids.
    for (const reports::MargeProduit& produit : m.par_produit)
        lignes.push_back({rang++, produit});
    m_marges->recharger(std::move(lignes));
    m_resume->setText(rapports::resume_marges(m));
}

void ReportsView::rapport_jour() {
    (new DailyReportDialog(this, caisse_choisie()))->open();
}

void ReportsView::excel(const std::string& periode) {
    // Read on this thread: the period's bounds follow the clock and the settings.
    auto debut = rapports::debut_export(periode);
    auto caisse = caisse_choisie();
    // The task captures copies of the start day and till, so it never reads the menu while
    // running. It passes no end and no third argument.
    auto* d = new ProgressDialog(this, QStringLiteral("Export Excel"),
                                 [debut, caisse](const progression::Rappel& rappel) {
                                     return reports::exporter_ventes_excel(
                                         debut, std::nullopt, std::nullopt, rappel, caisse);
                                 });
    // On failure the dialog's message is shown inside a French error box.
    connect(d, &ProgressDialog::echoue, this, [this](const QString& message) {
        boites::erreur(this, QStringLiteral("Erreur"),
                       QStringLiteral("Export Excel impossible : %1").arg(message));
    });
    // On success the path is offered, and the file is opened only if the user answers yes.
    connect(d, &ProgressDialog::reussi, this, [this](const QString& chemin) {
        if (boites::oui_non(
                this, QStringLiteral("Export Excel"),
                QStringLiteral("Fichier généré :\n%1\n\nL'ouvrir maintenant ?").arg(chemin)))
            ouvrir_en_arriere_plan(this, chemin.toStdString());
    });
    d->open();
}

}  // namespace ui
