#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "core/auth.h"
#include "core/retours.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ui {

// Goods brought back from one sale: per line what was sold, what earlier returns gave back
// and the quantity returned now (capped at what remains), whether it goes back on the
// shelf; the refund mode, an optional reason and the refund total as it is typed.
// Its widgets are named "quantite_retour" and "remis_en_stock" (one per line, in the
// sale's order), "menu_remboursement", "entree_motif", "label_total_retour",
// "bouton_valider_retour" and "bouton_annuler". It deletes itself when closed.
class ReturnDialog : public QDialog {
    Q_OBJECT
public:
    ReturnDialog(QWidget* parent, std::int64_t sale_id, const auth::Utilisateur& user);

    // "Valider le retour": records the return, prints its receipt, closes.
    void valider();
    double total() const;

signals:
    // The return was recorded (even when its receipt did not print).
    void enregistre(std::int64_t return_id);

private:
    void maj_total();

    std::int64_t m_sale_id;
    auth::Utilisateur m_user;
    std::vector<retours::LigneRetournable> m_lignes;
    std::vector<QSpinBox*> m_quantites;
    std::vector<QCheckBox*> m_en_stock;
    QComboBox* m_mode;
    QLineEdit* m_motif;
    QLabel* m_total;
};

}  // namespace ui
