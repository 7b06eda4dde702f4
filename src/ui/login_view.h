#pragma once

#include <optional>

#include "core/auth.h"
#include "ui/toolkit/toolkit.h"

// Logging in: the small window shown at start and after each logout, and the dialog that
// forces a new password on a flagged account.
namespace ui {

class LoginWindow : public toolkit::FenetreApp {
public:
    LoginWindow();

    // The authenticated user once a login has fully succeeded; absent otherwise.
    std::optional<auth::Utilisateur> user;

    // The login action: "Se connecter" and Enter in the password entry.
    void se_connecter();

    toolkit::Libelle* label_boutique;
    toolkit::Entree* entree_nom;
    toolkit::Entree* entree_mdp;
    toolkit::Libelle* label_erreur;
    toolkit::Bouton* bouton_connexion;

protected:
    void sur_fermeture() override;
};

class ChangePasswordDialog : public toolkit::Dialogue {
public:
    ChangePasswordDialog(QWidget* parent, const auth::Utilisateur& user);

    auth::Utilisateur user;
    bool ok = false;  // true once the new password is stored

    // "Valider" and Enter in the confirmation entry.
    void valider();

    toolkit::Entree* entree_nouveau;
    toolkit::Entree* entree_confirmation;
    toolkit::Libelle* label_erreur;
    toolkit::Bouton* bouton_valider;
};

namespace detail {
// The error label after a wrong password, from the failures counted once it is recorded.
QString texte_echec(std::int64_t echecs);
}  // namespace detail

}  // namespace ui
