#pragma once

#include <string>
#include <vector>

#include "core/reports.h"
#include "ui/carte_chiffre.h"
#include "ui/toolkit/toolkit.h"
#include "ui/vue.h"

// The administrator's overview: today's figures on four cards, the margins of a period,
// the products in stock alert, the latest movements and sales; the daily report window
// and the sales workbook are opened from its header.
namespace ui {

class ReportsView : public Vue {
public:
    // Builds the view in `parent` and fills it at once.
    explicit ReportsView(QWidget* parent);

    // Reads every figure afresh: the cards, and the four tables, the margins back to
    // today. A store failure is shown in an error box; the view stays usable.
    void on_show() override;

    // The margins tab for "jour", "mois" or anything else (every sale).
    void charger_marges(const std::string& periode);
    // Opens a new daily report window over this view.
    void rapport_jour();
    // Exports the sales of this month ("mois") or all of them to a workbook, then offers
    // to open it.
    void excel(const std::string& periode);

    toolkit::Bouton* bouton_rapport_jour;
    toolkit::Bouton* bouton_excel_mois;
    toolkit::Bouton* bouton_excel_tout;
    toolkit::Bouton* bouton_rafraichir;

    // The cards' values.
    LibelleAjuste* valeur_ventes;
    LibelleAjuste* valeur_ca;
    LibelleAjuste* valeur_benefice;
    LibelleAjuste* valeur_alertes;

    toolkit::VueOnglets* onglets;
    toolkit::Bouton* bouton_jour;
    toolkit::Bouton* bouton_mois;
    toolkit::Bouton* bouton_tout;
    toolkit::Libelle* label_resume;
    toolkit::TableColonnes* table_marges;
    toolkit::TableColonnes* table_alertes;
    toolkit::TableColonnes* table_mouvements;
    toolkit::TableColonnes* table_ventes;

private:
    void rafraichir();
    void afficher_marges(const reports::MargePeriode& m);
    LibelleAjuste* carte(QGridLayout* grille, int colonne, const QString& titre,
                         const QString& valeur, const toolkit::Couleur& couleur);
    toolkit::TableColonnes* table(QWidget* conteneur, const QString& nom,
                                  std::vector<toolkit::Colonne> colonnes);
};

}  // namespace ui
