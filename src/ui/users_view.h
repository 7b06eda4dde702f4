#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/auth.h"
#include "ui/toolkit/toolkit.h"
#include "ui/vue.h"

// The accounts of the shop: list, create, set a new password, switch the role, delete.
// The rules themselves are those of auth; this screen collects, confirms and reports.
namespace ui {

class UsersView : public Vue {
public:
    UsersView(QWidget* parent, const auth::Utilisateur& current_user);
    // Reloads the table.
    void on_show() override;

    auth::Utilisateur current_user;  // to recognise the own account

private:
    void charger();
    // The selected account (the topmost one); without a selection the user is told to
    // choose one and nothing is given.
    std::optional<std::int64_t> id_selectionne();
    void nouveau();
    void changer_mdp();
    void changer_role();
    void supprimer();

    toolkit::TableColonnes* m_table;
};

// The new-account dialog. It closes only on "Annuler", on the window's close box, or once
// the account exists; a refusal leaves it open with what was typed.
class UserDialog : public toolkit::Dialogue {
public:
    UserDialog(QWidget* parent, std::function<void()> on_save = {});

private:
    void creer();

    toolkit::Entree* m_nom;
    toolkit::Entree* m_mdp;
    toolkit::MenuOptions* m_role;
    std::function<void()> m_on_save;
};

namespace detail {
// A creation date as the table shows it: dd/mm/YYYY for a timestamp, the stored text
// unchanged otherwise, empty when there is none.
QString date_creation(const std::optional<std::string>& stockee);
}  // namespace detail

}  // namespace ui
