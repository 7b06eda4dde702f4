#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "core/auth.h"
#include "core/caisse.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {

// Cash put in or taken out of an open drawer, with its reason. Its widgets are named
// "menu_type" ("Entrée", "Sortie"), "entree_montant", "entree_motif", "label_erreur",
// "bouton_enregistrer" (Enter) and "bouton_annuler" (Escape). It deletes itself when closed.
class CashMovementDialog : public QDialog {
    Q_OBJECT
public:
    CashMovementDialog(QWidget* parent, std::int64_t session_id, const auth::Utilisateur& user);

    // Records the movement and closes; a refusal stays in the dialog, said in red.
    void enregistrer();

signals:
    void enregistre(std::int64_t mouvement_id);

private:
    std::int64_t m_session_id;
    auth::Utilisateur m_user;
    QComboBox* m_type;
    QLineEdit* m_montant;
    QLineEdit* m_motif;
    QLabel* m_erreur;
};

// The evening count of a drawer: per mode what the till expects, what was counted (cash
// required, the others optional) and the difference, live as it is typed; then the close,
// confirmed, and its reports. Per mode its widgets are named "attendu:{mode}",
// "compte:{mode}" and "ecart:{mode}"; then "label_ecart_total", "label_erreur",
// "bouton_cloturer" (Enter) and "bouton_annuler" (Escape). It deletes itself when closed.
class CashCloseDialog : public QDialog {
    Q_OBJECT
public:
    CashCloseDialog(QWidget* parent, std::int64_t session_id, const auth::Utilisateur& user);

    // Asks for confirmation, closes the session, writes the A4 and roll reports, says where.
    void cloturer();

signals:
    void cloturee(std::int64_t session_id);

private:
    void maj_ecarts();

    std::int64_t m_session_id;
    auth::Utilisateur m_user;
    std::vector<caisse::LigneComptage> m_lignes;
    std::vector<QLineEdit*> m_comptes;
    std::vector<QLabel*> m_ecarts;
    QLabel* m_ecart_total;
    QLabel* m_erreur;
};

}  // namespace ui
