#pragma once

#include <QGroupBox>
#include <filesystem>

#include "core/sauvegardes_auto.h"

class QLabel;
class QPushButton;

// The backups, in the settings screen: the second folder where each automatic copy also
// goes, a copy written now to a chosen file, and the restore of a copy.
namespace ui {

// Its widgets are named "copies_automatiques" (where the automatic copies go),
// "dossier_externe" and "etat_dossier_externe" (the second folder and how its copies
// fare), the buttons "choisir_dossier_externe", "retirer_dossier_externe",
// "sauvegarder_maintenant" and "restaurer".
class BackupPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit BackupPanel(QWidget* parent);

    // Reads the second folder's state again (a key may have been plugged in meanwhile).
    void actualiser();

signals:
    // The store was replaced by a copy; the main window, when there is one, is logging out.
    void restauree();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void choisir_dossier();
    void retirer_dossier();
    void sauvegarder();
    void restaurer();
    void confirmer_restauration(const std::filesystem::path& fichier,
                                const sauvegardes_auto::Resume& resume);

    QLabel* m_dossier;
    QLabel* m_etat;
    QPushButton* m_retirer;
};

}  // namespace ui
