#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "ui/reports_textes.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QFrame;

// The end-of-day figures of any day on screen, and its printable report.
namespace ui {

// Its widgets are named "entree_date", "bouton_voir", "bouton_pdf", "cadre_cartes" (the
// cards, each value named "valeur") and "zone_tableaux" (each table's title then its table,
// named "tableau", or its "Aucune donnée." label, named "aucune_donnee"), and
// "message_date" (why a typed date was refused; hidden otherwise).
class DailyReportDialog : public QDialog {
    Q_OBJECT
public:
    // Shows today's figures at once, of one till or of all ("label_caisse" says which).
    // Closing it destroys it.
    explicit DailyReportDialog(QWidget* parent,
                               const std::optional<std::string>& caisse = std::nullopt);

    // "Voir" (or Enter): the figures of the day typed in the entry, in place of those shown.
    void charger();
    // "🖨  Imprimer / PDF": the document of the day typed now, made on its own thread behind
    // a progress window, then opened in the viewer.
    void pdf();

private:
    void vider();
    // The day key of the typed date, or nothing once its refusal shows in the window.
    std::optional<std::string> jour();
    void carte(int colonne, const QString& titre, const QString& valeur);
    void tableau(const QString& titre, const std::vector<rapports::ColonneRapport>& colonnes,
                 const std::vector<rapports::LigneRapport>& lignes, int extensible = -1);
    std::optional<std::string> m_caisse;
    QLineEdit* m_date;
    QLabel* m_message;
    QFrame* m_cadre_cartes;
    QFrame* m_contenu_tableaux;
    QGridLayout* m_cartes;
    QVBoxLayout* m_tableaux;
    std::vector<QWidget*> m_blocs;  // each card, each table's title and body
};

}  // namespace ui
