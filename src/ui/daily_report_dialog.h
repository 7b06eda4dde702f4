#pragma once

#include <vector>

#include "ui/reports_textes.h"
#include "ui/toolkit/toolkit.h"

// The end-of-day figures of any day on screen, and its printable report.
namespace ui {

class DailyReportDialog : public toolkit::Dialogue {
public:
    // Opens over `parent`, modal, and shows today's figures at once. Closing it
    // destroys it.
    explicit DailyReportDialog(QWidget* parent);

    // "Voir": the figures of the day typed in the entry, in place of those shown.
    void charger();
    // "🖨  Imprimer / PDF": the document of the day typed now, opened in the viewer.
    void pdf();

    toolkit::Entree* entree_date;
    toolkit::Bouton* bouton_voir;
    toolkit::Bouton* bouton_pdf;
    toolkit::Cadre* cadre_cartes;
    toolkit::CadreDefilant* zone_tableaux;

    // What is shown now: the cards' values, and each table (or "Aucune donnée." label)
    // after its title; empty after a failed load.
    std::vector<toolkit::Libelle*> valeurs_cartes;
    std::vector<QWidget*> tableaux;

private:
    void vider();
    void carte(int colonne, const QString& titre, const QString& valeur);
    void tableau(const QString& titre, const std::vector<rapports::ColonneRapport>& colonnes,
                 const std::vector<rapports::LigneRapport>& lignes);
    QGridLayout* m_cartes;
    QVBoxLayout* m_tableaux;
    std::vector<QWidget*> m_blocs;  // each table's title and body
};

}  // namespace ui
