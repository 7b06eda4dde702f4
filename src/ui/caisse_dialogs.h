#pragma once

#include <QDialog>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/auth.h"
#include "core/caisse.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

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
// confirmed, and its reports. In a blind count (caisse::comptage_aveugle) the expected
// amounts and differences stay hidden until "Valider le comptage" has taken the counted
// ones, which can no longer change. Per mode its widgets are named "attendu:{mode}",
// "compte:{mode}" and "ecart:{mode}"; then "entree_compte_par" (who counted),
// "label_aveugle", "label_ecart_total", "label_erreur", "bouton_valider_comptage" (Enter,
// blind count only), "bouton_cloturer" (Enter once shown) and "bouton_annuler" (Escape). It
// deletes itself when closed.
class CashCloseDialog : public QDialog {
    Q_OBJECT
public:
    CashCloseDialog(QWidget* parent, std::int64_t session_id, const auth::Utilisateur& user);

    // Asks for confirmation, closes the session, writes the A4 and roll reports, says where.
    // In a blind count not yet taken, takes it instead.
    void cloturer();
    // Reads the counted amounts; when they hold, locks them and shows the expected ones and
    // the differences. A refusal stays in the dialog.
    void valider_comptage();

signals:
    void cloturee(std::int64_t session_id);

private:
    void maj_ecarts();
    // The counted amounts as typed: cash required, a blank other mode left out. Throws
    // ErreurMetier.
    std::pair<double, std::map<std::string, double>> comptes() const;
    void montrer_attendus(bool visibles);

    std::int64_t m_session_id;
    auth::Utilisateur m_user;
    std::vector<caisse::LigneComptage> m_lignes;
    std::vector<QLineEdit*> m_comptes;
    std::vector<QLabel*> m_ecarts;
    std::vector<QWidget*> m_attendus;  // every widget hidden during a blind count
    QLineEdit* m_compte_par;
    QLabel* m_aveugle;
    QLabel* m_ecart_total;
    QLabel* m_erreur;
    QPushButton* m_valider = nullptr;
    QPushButton* m_cloturer;
    bool m_a_l_aveugle = false;  // the counted amounts are not taken yet
};

}  // namespace ui
