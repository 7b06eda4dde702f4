#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/auth.h"
#include "ui/vue.h"

class QPushButton;
class QStackedWidget;
class QGridLayout;

// The window a user works in: a sidebar with one button per section of the user's role,
// and the stack of sections showing the chosen one's view.
namespace ui {

// The sections of each role, in the order of their buttons.
inline const std::map<std::string, std::vector<std::string>> ACCES = {
    {"admin",
     {"caisse", "clients", "produits", "inventaire", "rapports", "utilisateurs", "reglages"}},
    {"vendeur", {"caisse", "clients", "inventaire"}},
};

// The button text of each section: a pictogram, two spaces, the word.
inline const std::map<std::string, QString> LIBELLES = {
    {"caisse", QStringLiteral("🛒  Caisse")},
    {"clients", QStringLiteral("👥  Clients")},
    {"produits", QStringLiteral("📦  Produits")},
    {"inventaire", QStringLiteral("📋  Inventaire")},
    {"rapports", QStringLiteral("📊  Rapports")},
    {"utilisateurs", QStringLiteral("👤  Utilisateurs")},
    {"reglages", QStringLiteral("⚙️  Réglages")},
};

// Builds a section's view in the stack for the logged-in user.
using FabriqueVue = std::function<Vue*(QWidget* zone, const auth::Utilisateur& user)>;
using Fabriques = std::map<std::string, FabriqueVue>;

// The views that exist (src/ui/sections.cpp); a section without one is left out.
const Fabriques& fabriques_sections();

// The sidebar's widgets are named "label_boutique", "label_utilisateur",
// "menu_apparence", "bouton_deconnexion" and "section_{cle}"; each view is built the first
// time its section is shown.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const auth::Utilisateur& user,
                        const Fabriques& fabriques = fabriques_sections());

    // Shows a section: its view in the stack (built now if it is the first time), its
    // on_show, its button highlighted. An unknown key does nothing.
    void afficher(const std::string& cle);

    const auth::Utilisateur& current_user() const { return m_user; }
    const std::string& section_affichee() const { return m_section; }
    // The sections of the role that have a screen, in the order of ACCES.
    const std::vector<std::string>& sections() const { return m_sections; }
    // A section's view once built; null before.
    Vue* vue(const std::string& cle) const;

    // Asks every view built; false when one of them keeps the window open.
    bool peut_quitter();
    // The logout button: asks the views, then, when the user's drawer is still open, whether
    // to count and close it first (default "Non": the logout goes on, the drawer stays open).
    void demander_deconnexion();
    // Logs out without asking the views (a caller that must leave has asked them before):
    // the window hides and deconnexion is emitted.
    void deconnecter();

signals:
    // The logout button was pressed; the window is hidden.
    void deconnexion();
    // The window was closed from its title bar.
    void fermee();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    auth::Utilisateur m_user;
    Fabriques m_fabriques;
    std::vector<std::string> m_sections;
    std::map<std::string, Vue*> m_vues;
    std::map<std::string, QPushButton*> m_boutons;
    std::string m_section;
    QStackedWidget* m_pile;
    bool m_deconnecte = false;
};

}  // namespace ui
