#include "ui/reports_view.h"

#include <exception>

#include "config.h"
#include "core/inventory.h"
#include "core/reports.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/models.h"
#include "horloge.h"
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
    auto* barre = new QWidget(marges);
    auto* lb = rangee(barre);
    lb->addWidget(new Libelle(barre, QStringLiteral("Période :")));
    auto periode = [&](const char* nom, const char* texte, const char* cle) {
        auto* b = (new Bouton(barre, QString::fromUtf8(texte), [this, cle] {
                      charger_marges(cle);
                  }))->largeur(100);
        b->setObjectName(nom);
        ajouter(lb, b, 3);
        return b;
    };
    bouton_jour = periode("bouton_jour", "Aujourd'hui", "jour");
    bouton_mois = periode("bouton_mois", "Ce mois", "mois");
    bouton_tout = periode("bouton_tout", "Tout", "tout");
    lb->addStretch(1);
    label_resume = new Libelle(barre, {}, 13, true);
    label_resume->setObjectName("label_resume");
    lb->addWidget(label_resume);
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

Libelle* ReportsView::carte(QGridLayout* grille, int colonne, const QString& titre,
                            const QString& valeur, const Couleur& couleur) {
    auto* c = new Cadre(grille->parentWidget(), Cadre::Fond::panneau);
    auto* pile = pile_verticale(c);
    pile->setContentsMargins(0, 10, 0, 10);
    empiler(pile, (new Libelle(c, titre))->couleur("gray"), vertical(10, 0));
    auto* v = (new Libelle(c, valeur, 28, true))->couleur(couleur);
    empiler(pile, v, vertical(0, 10));
    placer(grille, c, 0, colonne, cotes(6, 6));
    return v;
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
