#pragma once

#include <QDialog>
#include <optional>

#include "core/auth.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui::toolkit {
class LibelleRetour;
}

// Logging in: the small window shown at start and after each logout, and the dialog that
// forces a new password on a flagged account.
namespace ui {

// Accepted once a login has fully succeeded; rejected when closed.
class LoginWindow : public QDialog {
    Q_OBJECT
public:
    LoginWindow();

    // The authenticated user once a login has fully succeeded; absent otherwise.
    const std::optional<auth::Utilisateur>& user() const { return m_user; }

    // The login action: "Se connecter" and Enter in the password entry.
    void se_connecter();

    // A small note at the foot of the window ("label_note"), such as a copy running; an
    // empty text hides it.
    void montrer_note(const QString& note);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void terminer(auth::Utilisateur u);
    void refuser(const QString& texte);

    std::optional<auth::Utilisateur> m_user;
    QLineEdit* m_nom;
    QLineEdit* m_mdp;
    toolkit::LibelleRetour* m_erreur;
    QLabel* m_note;
};

// Accepted once the new password is stored.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    ChangePasswordDialog(QWidget* parent, const auth::Utilisateur& user);

    // "Valider", and Enter in either entry.
    void valider();

private:
    auth::Utilisateur m_user;
    QLineEdit* m_nouveau;
    QLineEdit* m_confirmation;
    toolkit::LibelleRetour* m_erreur;
};

namespace detail {
// The error label after a wrong password, from the failures counted once it is recorded.
QString texte_echec(std::int64_t echecs);
}  // namespace detail

}  // namespace ui
