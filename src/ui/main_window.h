#pragma once

#include <QString>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/auth.h"
#include "ui/toolkit/toolkit.h"
#include "ui/vue.h"

// The window a user works in: a sidebar with one button per section of the user's role,
// and the content area showing the chosen section's view.
namespace ui {

// The sections of each role, in the order of their buttons.
inline const std::map<std::string, std::vector<std::string>> ACCES = {
    {"admin", {"caisse", "produits", "rapports", "utilisateurs", "reglages"}},
    {"vendeur", {"caisse"}},
};

// The button text of each section: a pictogram, two spaces, the word.
inline const std::map<std::string, QString> LIBELLES = {
    {"caisse", QStringLiteral("🛒  Caisse")},
    {"produits", QStringLiteral("📦  Produits")},
    {"rapports", QStringLiteral("📊  Rapports")},
    {"utilisateurs", QStringLiteral("👤  Utilisateurs")},
    {"reglages", QStringLiteral("⚙️  Réglages")},
};

// Builds a section's view in the content area for the logged-in user.
using FabriqueVue = std::function<Vue*(QWidget* zone, const auth::Utilisateur& user)>;
using Fabriques = std::map<std::string, FabriqueVue>;

// The views that exist (src/ui/sections.cpp); a section without one is left out.
const Fabriques& fabriques_sections();

class MainWindow : public toolkit::FenetreApp {
public:
    explicit MainWindow(const auth::Utilisateur& user,
                        const Fabriques& fabriques = fabriques_sections());

    // Shows a section: its view alone in the content area, its on_show, its button
    // highlighted. An unknown key does nothing.
    void afficher(const std::string& cle);

    auth::Utilisateur current_user;
    bool relogin = false;  // yes once the user pressed the logout button

    // In the order of ACCES.
    std::vector<std::pair<std::string, Vue*>> vues;
    std::map<std::string, toolkit::Bouton*> boutons;
    toolkit::Couleur couleur_bouton_defaut;
    std::string section_affichee;

    toolkit::Libelle* label_boutique;
    toolkit::Libelle* label_utilisateur;
    toolkit::MenuOptions* menu_apparence;
    toolkit::Bouton* bouton_deconnexion;
    toolkit::Cadre* zone;

    Vue* vue(const std::string& cle) const;
    void deconnecter();

private:
    QGridLayout* m_barre;
    QGridLayout* m_zone;
};

}  // namespace ui
