#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/clients.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace ui {

// The till's customer for a sale on account, inside the payments panel: a search by name
// or phone ("entree_client", Enter), the matches ("liste_clients", Enter picks), the one
// chosen ("label_client"), and where a limit is passed, an administrator's name and
// password ("zone_autorisation_credit" with "entree_admin_credit" and
// "entree_mdp_admin_credit", Enter sells).
class ClientPanel : public QWidget {
public:
    explicit ClientPanel(QWidget* parent);

    // What the panel says while nobody is chosen.
    void inviter(const QString& texte);
    // Shown with the keyboard in the search.
    void demander();
    // The limit is passed: the administrator's fields, the keyboard in the first empty one.
    void demander_autorisation();
    // The next sale: nobody chosen, nothing typed, hidden.
    void effacer();

    const std::optional<clients::Client>& client() const { return m_client; }
    // What the administrator typed, while the fields are shown and filled.
    std::optional<clients::Autorisation> autorisation() const;

    // Heard when a customer is chosen, and on Enter in the password.
    std::function<void()> sur_choix;
    std::function<void()> sur_autorisation;

private:
    void chercher();
    void choisir(int ligne);
    void montrer_client();

    std::optional<clients::Client> m_client;
    std::vector<clients::Client> m_trouves;
    QString m_invitation = QStringLiteral("Vente à crédit : choisissez le client.");
    QLabel* m_label;
    QLineEdit* m_recherche;
    QListWidget* m_liste;
    QWidget* m_autorisation;
    QLineEdit* m_admin;
    QLineEdit* m_mdp;
};

// The till's repayment, first step: the customer who pays, searched by name or phone as in
// the payments panel ("entree_client", "liste_clients"); one who owes nothing is said so in
// "label_erreur". Named "choix_client_reglement"; Escape closes it; it deletes itself.
class CustomerPickDialog : public QDialog {
public:
    explicit CustomerPickDialog(QWidget* parent);
    // Heard with the customer chosen, as the window closes.
    std::function<void(const clients::Client&)> sur_choix;

private:
    ClientPanel* m_panel;
    QLabel* m_erreur;
};

// The result's lines of a sale put on account: the customer, the amount, the new balance.
QStringList details_credit(std::int64_t sale_id);

}  // namespace ui
