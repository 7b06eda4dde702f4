#include "ui/reports_view.h"

#include <QBoxLayout>
#include <QEvent>
#include <exception>

#include "base/config.h"
#include "core/inventory.h"
#include "core/reports.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/models.h"
#include "base/horloge.h"
#include "ui/carte_chiffre.h"
#include "ui/daily_report_dialog.h"
#include "ui/reports_textes.h"

namespace ui {

using namespace toolkit;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

Colonne colonne(const char* cle, const char* titre, int largeur) {
    const std::string c = cle;
    const bool a_gauche = c == "nom" || c == "produit" || c == "motif";
    return {c, QString::fromUtf8(titre), largeur, a_gauche ? Qt::AlignLeft : Qt::AlignHCenter};
}

// `w` with `n` pixels on either side, in a row.
void ajouter(QHBoxLayout* rangee, QWidget* w, int n) {
    rangee->addSpacing(n);
    rangee->addWidget(w);
    rangee->addSpacing(n);
}

// The period buttons, and the summary at the right end; below them, right-aligned, when
// the window is too narrow for both on one line (the summary is never cut).
class BarrePeriode : public QWidget {
public:
    explicit BarrePeriode(QWidget* parent) : QWidget(parent) {
        m_boite = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_boite->setContentsMargins(0, 0, 8, 0);
        m_boite->setSpacing(0);
        groupe = new QWidget(this);
        resume = new Libelle(this, {}, 13, true);
        resume->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        resume->setMinimumWidth(1);
        m_boite->addWidget(groupe, 1, Qt::AlignLeft);
        m_boite->addWidget(resume, 0, Qt::AlignRight);
    }
    QWidget* groupe;
    Libelle* resume;

protected:
    void resizeEvent(QResizeEvent* e) override {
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
    void adapter() {
        const int besoin = groupe->sizeHint().width() + resume->sizeHint().width() + 8;
        const auto sens = width() >= besoin ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (sens != m_boite->direction())
            m_boite->setDirection(sens);
    }
    QBoxLayout* m_boite;
};

}  // namespace

ReportsView::ReportsView(QWidget* parent) : Vue(parent) {
    setObjectName("vue_rapports");
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    g->setRowStretch(3, 1);

    // Header: the title, then the four buttons at the right.
    auto* entete = new QWidget(this);
    auto* ligne = rangee(entete);
    ligne->addWidget(new Libelle(entete, QStringLiteral("Rapports"), 24, true));
    ligne->addStretch(1);
    auto bouton = [&](const char* nom, const char* texte, int largeur, std::function<void()> fn) {
        auto* b = (new Bouton(entete, QString::fromUtf8(texte), std::move(fn)))->largeur(largeur);
        b->setObjectName(nom);
        ajouter(ligne, b, 4);
        return b;
    };
    bouton_rapport_jour =
        bouton("bouton_rapport_jour", "📋 Rapport du jour", 160, [this] { rapport_jour(); });
    bouton_excel_mois =
        bouton("bouton_excel_mois", "📊 Excel — ce mois", 160, [this] { excel("mois"); });
    bouton_excel_tout =
        bouton("bouton_excel_tout", "📊 Excel — tout", 130, [this] { excel("tout"); });
    bouton_rafraichir = bouton("bouton_rafraichir", "⟳ Rafraîchir", 110, [this] { on_show(); });
    placer(g, entete, 0, 0, vertical(0, 10));

    // Today's cards.
    auto* cartes = new QWidget(this);
    auto* gc = grille(cartes);
    for (int c = 0; c < 4; ++c)
        gc->setColumnStretch(c, 1);
    const QString zero = qs(config::format_prix(0.0));
    valeur_ventes = carte(gc, 0, QStringLiteral("Ventes aujourd'hui"), "0", {});
    valeur_ca = carte(gc, 1, QStringLiteral("Chiffre d'affaires"), zero, {});
    valeur_benefice = carte(gc, 2, QStringLiteral("Bénéfice du jour"), zero, "#2e8b57");
    valeur_alertes = carte(gc, 3, QStringLiteral("Produits en alerte"), "0", "#b54343");
    placer(g, cartes, 1, 0);

    onglets = new VueOnglets(this);
    onglets->setObjectName("onglets_rapports");
    placer(g, onglets, 3, 0, vertical(12, 0), Placement::remplir, true);

    // Margins: the period bar, then the table.
    QWidget* marges = onglets->ajouter(QStringLiteral("Marges / Bénéfices"));
    auto* pile = pile_verticale(marges);
    auto* barre = new BarrePeriode(marges);
    auto* lb = rangee(barre->groupe);
    lb->addSpacing(8);
    lb->addWidget(new Libelle(barre->groupe, QStringLiteral("Période :")));
    auto periode = [&](const char* nom, const char* texte, const char* cle) {
        auto* b = (new Bouton(barre->groupe, QString::fromUtf8(texte), [this, cle] {
                      charger_marges(cle);
                  }))->largeur(100);
        b->setObjectName(nom);
        ajouter(lb, b, 3);
        return b;
    };
    bouton_jour = periode("bouton_jour", "Aujourd'hui", "jour");
    bouton_mois = periode("bouton_mois", "Ce mois", "mois");
    bouton_tout = periode("bouton_tout", "Tout", "tout");
    label_resume = barre->resume;
    label_resume->setObjectName("label_resume");
    empiler(pile, barre, vertical(6, 6), Placement::remplir);
    table_marges = table(marges, "table_marges",
                         {colonne("sku", "SKU", 80), colonne("nom", "Produit", 200),
                          colonne("qte", "Qté vendue", 90), colonne("ca", "Ventes (CA)", 110),
                          colonne("cout", "Coût d'achat", 110),
                          colonne("benefice", "Bénéfice", 110), colonne("taux", "Marge %", 80)});

    table_alertes = table(onglets->ajouter(QStringLiteral("Alertes stock")), "table_alertes",
                          {colonne("sku", "SKU", 90), colonne("nom", "Produit", 240),
                           colonne("stock", "Stock", 80), colonne("seuil", "Seuil", 80)});
    table_mouvements =
        table(onglets->ajouter(QStringLiteral("Derniers mouvements")), "table_mouvements",
              {colonne("date", "Date", 150), colonne("sku", "SKU", 90),
               colonne("produit", "Produit", 200), colonne("type", "Type", 100),
               colonne("qte", "Qté", 70), colonne("motif", "Motif", 160)});
    table_ventes = table(onglets->ajouter(QStringLiteral("Ventes récentes")), "table_ventes",
                         {colonne("id", "N°", 60), colonne("date", "Date", 160),
                          colonne("total", "Total", 100), colonne("paiement", "Paiement", 120)});

    on_show();
}

LibelleAjuste* ReportsView::carte(QGridLayout* grille, int colonne, const QString& titre,
                                  const QString& valeur, const Couleur& couleur) {
    static const FormeCarte forme{Cadre::Fond::panneau, 28, 10, 10, 10};
    auto* c = new CarteChiffre(grille->parentWidget(), forme, titre, valeur, couleur);
    placer(grille, c, 0, colonne, cotes(6, 6));
    return c->valeur;
}

TableColonnes* ReportsView::table(QWidget* conteneur, const QString& nom,
                                  std::vector<Colonne> colonnes) {
    auto* t = new TableColonnes(conteneur, std::move(colonnes));
    t->setObjectName(nom);
    t->barre_verticale();
    auto* pile = qobject_cast<QVBoxLayout*>(conteneur->layout());
    if (!pile)
        pile = pile_verticale(conteneur);
    empiler(pile, t, {}, Placement::remplir, 1);
    return t;
}

void ReportsView::on_show() {
    proteger(this, [this] { rafraichir(); });
}

void ReportsView::rafraichir() {
    const sales::VentesDuJour jour = sales::ventes_du_jour();
    const std::vector<models::Produit> alertes = models::produits_en_alerte();
    const std::string aujourdhui = horloge::aujourdhui();
    const reports::MargePeriode marge = reports::marge_periode(aujourdhui, aujourdhui);

    valeur_ventes->set_texte(QString::number(jour.nombre));
    valeur_ca->set_texte(qs(config::format_prix(jour.chiffre_affaires)));
    valeur_benefice->set_texte(qs(config::format_prix(marge.benefice)));
    valeur_alertes->set_texte(QString::number(static_cast<qlonglong>(alertes.size())));

    // The margins tab back to today: the overview just read is today's.
    afficher_marges(marge);

    table_alertes->vider();
    table_mouvements->vider();
    table_ventes->vider();
    for (const models::Produit& p : alertes)
        table_alertes->inserer(std::to_string(p.id), rapports::ligne_alerte(p));
    for (const auto& m : inventory::historique_mouvements(std::nullopt, 100))
        table_mouvements->inserer(std::to_string(m.id), rapports::ligne_mouvement(m));
    for (const sales::Vente& v : sales::historique_ventes(100))
        table_ventes->inserer(std::to_string(v.id), rapports::ligne_vente(v));
}

void ReportsView::charger_marges(const std::string& periode) {
    const rapports::Periode p = rapports::periode_marges(periode);
    afficher_marges(reports::marge_periode(p.debut, p.fin));
}

void ReportsView::afficher_marges(const reports::MargePeriode& m) {
    table_marges->vider();
    int rang = 0;
    for (const reports::MargeProduit& produit : m.par_produit)
        table_marges->inserer(std::to_string(rang++), rapports::ligne_marge(produit));
    label_resume->set_texte(rapports::resume_marges(m));
}

void ReportsView::rapport_jour() {
    new DailyReportDialog(this);
}

void ReportsView::excel(const std::string& periode) {
    std::string chemin;
    try {
        chemin = reports::exporter_ventes_excel(rapports::debut_export(periode));
    } catch (const std::exception& e) {
        boites::erreur(
            this, QStringLiteral("Erreur"),
            QStringLiteral("Export Excel impossible : %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (boites::oui_non(
            this, QStringLiteral("Export Excel"),
            QStringLiteral("Fichier généré :\n%1\n\nL'ouvrir maintenant ?").arg(qs(chemin))))
        ticket::ouvrir_fichier(chemin);
}

}  // namespace ui
