#include "ui/daily_report_dialog.h"

#include <algorithm>

#include "base/config.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "ui/carte_chiffre.h"

namespace ui {

using namespace toolkit;

namespace {

// At most this many rows show at a time; the list scrolls to the others.
constexpr int LIGNES_VISIBLES_MAX = 8;

std::string jour_saisi(const Entree* e) {
    return texte::trim(e->texte());
}

}  // namespace

DailyReportDialog::DailyReportDialog(QWidget* parent)
    : Dialogue(parent, QStringLiteral("Rapport de fin de journée"), 620, 560) {
    setObjectName("rapport_journee");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* pile = pile_verticale(this);

    auto* barre = new QWidget(this);
    auto* ligne = rangee(barre);
    ligne->addWidget(new Libelle(barre, QStringLiteral("Date (AAAA-MM-JJ) :")));
    ligne->addSpacing(8);
    entree_date = new Entree(barre);
    entree_date->setObjectName("entree_date");
    entree_date->setFixedWidth(140);
    entree_date->setText(QString::fromStdString(horloge::aujourdhui()));
    ligne->addWidget(entree_date);
    bouton_voir = (new Bouton(barre, QStringLiteral("Voir"), [this] { charger(); }))->largeur(80);
    bouton_voir->setObjectName("bouton_voir");
    ligne->addSpacing(8);
    ligne->addWidget(bouton_voir);
    ligne->addSpacing(8);
    ligne->addStretch(1);
    bouton_pdf = (new Bouton(barre, QStringLiteral("🖨  Imprimer / PDF"), [this] {
                     pdf();
                 }))->largeur(150);
    bouton_pdf->setObjectName("bouton_pdf");
    ligne->addWidget(bouton_pdf);
    empiler(pile, barre, {18, 18, 18, 8}, Placement::remplir);
    lier_entree(entree_date, [this] { charger(); });

    cadre_cartes = new Cadre(this, Cadre::Fond::transparent);
    cadre_cartes->setObjectName("cadre_cartes");
    m_cartes = grille(cadre_cartes);
    for (int c = 0; c < 4; ++c)
        m_cartes->setColumnStretch(c, 1);
    empiler(pile, cadre_cartes, {18, 4, 18, 4}, Placement::remplir);

    zone_tableaux = new CadreDefilant(this);
    zone_tableaux->setObjectName("zone_tableaux");
    m_tableaux = pile_verticale(zone_tableaux->contenu());
    m_tableaux->addStretch(1);
    empiler(pile, zone_tableaux, {18, 8, 18, 18}, Placement::remplir, 1);

    show();
    proteger(this, [this] { charger(); });
}

void DailyReportDialog::vider() {
    for (Libelle* v : valeurs_cartes)
        delete v->parentWidget();
    for (QWidget* b : m_blocs)
        delete b;
    valeurs_cartes.clear();
    tableaux.clear();
    m_blocs.clear();
}

void DailyReportDialog::charger() {
    vider();
    reports::RapportJournee r;
    try {
        r = reports::rapport_journee(jour_saisi(entree_date));
    } catch (const std::exception& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    carte(0, QStringLiteral("Ventes"), QString::number(r.nb_ventes));
    carte(1, QStringLiteral("Chiffre d'affaires"),
          QString::fromStdString(config::format_prix(r.ca_total)));
    carte(2, QStringLiteral("Bénéfice"), QString::fromStdString(config::format_prix(r.benefice)));
    carte(3, QStringLiteral("Taux de marge"),
          QString::fromStdString(reports::detail::texte_taux(r.taux_marge)));

    tableau(QStringLiteral("Ventes par vendeur"),
            {{"Vendeur", "vendeur"}, {"Nb", "nb"}, {"CA", "ca"}}, rapports::lignes_vendeurs(r));
    tableau(QStringLiteral("Ventes par mode de paiement"),
            {{"Mode", "mode"}, {"Nb", "nb"}, {"CA", "ca"}}, rapports::lignes_paiements(r));
    tableau(QStringLiteral("Top articles vendus"),
            {{"SKU", "sku"},
             {"Produit", "nom"},
             {"Qté", "qte"},
             {"CA", "ca"},
             {"Bénéfice", "benefice"}},
            rapports::lignes_articles(r));
}

void DailyReportDialog::carte(int colonne, const QString& titre, const QString& valeur) {
    static const FormeCarte forme{Cadre::Fond::cadre, 22, 8, 0, 0};
    auto* c = new CarteChiffre(cadre_cartes, forme, titre, valeur);
    placer(m_cartes, c, 0, colonne, {6, 4, 6, 4});
    c->show();
    valeurs_cartes.push_back(c->valeur);
}

void DailyReportDialog::tableau(const QString& titre,
                                const std::vector<rapports::ColonneRapport>& colonnes,
                                const std::vector<rapports::LigneRapport>& lignes) {
    // The title and its table in one block, inserted before the final stretch.
    auto* bloc = new QWidget(zone_tableaux->contenu());
    auto* pile = pile_verticale(bloc);
    empiler(pile, new Libelle(bloc, titre, 13, true), vertical(10, 4), Placement::gauche);
    m_tableaux->insertWidget(m_tableaux->count() - 1, bloc);
    m_blocs.push_back(bloc);
    if (lignes.empty()) {
        auto* vide = (new Libelle(bloc, QStringLiteral("Aucune donnée.")))->couleur(GRIS_TITRE);
        empiler(pile, vide, {}, Placement::gauche);
        tableaux.push_back(vide);
        return;
    }
    std::vector<Colonne> cols;
    for (const auto& c : colonnes)
        cols.push_back({c.cle, c.titre, 120,
                        rapports::colonne_a_gauche(c.cle) ? Qt::AlignLeft : Qt::AlignRight});
    auto* t = new TableColonnes(bloc, cols);
    int n = 0;
    for (const rapports::LigneRapport& ligne : lignes) {
        QStringList valeurs;
        for (const auto& c : colonnes)
            valeurs << rapports::texte_cellule(ligne, c.cle);
        t->inserer(std::to_string(n++), valeurs);
    }
    t->lignes_visibles(std::min(n, LIGNES_VISIBLES_MAX), true);
    empiler(pile, t, {}, Placement::remplir);
    tableaux.push_back(t);
}

void DailyReportDialog::pdf() {
    try {
        ticket::ouvrir_fichier(reports::generer_rapport_journee_pdf(jour_saisi(entree_date)));
    } catch (const std::exception& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
    }
}

}  // namespace ui
