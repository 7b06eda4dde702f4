#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "core/auth.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QComboBox;
class QLineEdit;

// The accounts of the shop: list, create, set a new password, switch the role, delete.
// The rules themselves are those of auth; this screen collects, confirms and reports.
namespace ui {

class ModeleComptes : public toolkit::ModeleTable<auth::Compte> {
public:
    enum Colonne { Nom, Role, Creation, Etat };
    explicit ModeleComptes(QObject* parent);

protected:
    QString texte(const auth::Compte& c, int colonne) const override;
    std::int64_t id_de(const auth::Compte& c) const override { return c.id; }
};

// Its widgets are named "nouvel_utilisateur", "table_utilisateurs", "changer_mdp",
// "changer_role" and "supprimer".
class UsersView : public Vue {
public:
    UsersView(QWidget* parent, const auth::Utilisateur& current_user);
    // Reloads the table.
    void on_show() override;

private:
    void charger();
    // The selected account (the topmost one); without a selection the user is told to
    // choose one and nothing is given.
    std::optional<std::int64_t> id_selectionne();
    void nouveau();
    void changer_mdp();
    void changer_role();
    void supprimer();

    auth::Utilisateur m_user;  // to recognise the own account
    ModeleComptes* m_modele;
    toolkit::VueTable* m_table;
};

// The new-account dialog. It closes only on "Annuler", Escape, the window's close box, or
// once the account exists; a refusal leaves it open with what was typed. Its widgets are
// named "nom", "mdp", "role", "creer" and "annuler".
class UserDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserDialog(QWidget* parent);

signals:
    void cree();

private:
    void creer();

    QLineEdit* m_nom;
    QLineEdit* m_mdp;
    QComboBox* m_role;
};

namespace detail {
// A creation date as the table shows it: dd/mm/YYYY for a timestamp, the stored text
// unchanged otherwise, empty when there is none.
QString date_creation(const std::optional<std::string>& stockee);
}  // namespace detail

}  // namespace ui
