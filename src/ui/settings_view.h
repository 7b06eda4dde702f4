#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

#include "core/escpos.h"

#include "ui/vue.h"

class QBoxLayout;
class QCheckBox;
class QLabel;

// The shop's identity and receipt options: edited here, stored as shop settings and laid
// over the configuration at once, so that the next receipt or amount uses them.
namespace ui {

// One input per setting key (an entry, or an option menu for the two numbers), each
// named after its key; under "Poste", the entry "caisse" (this PC's till, kept in its
// poste.conf); the button "enregistrer", the label "info", and under the footer
// entry "caracteres_ligne" (characters a receipt line holds on each roll width). Under
// "Poste" too, the receipt printer: the menu "imprimante" ("PDF (imprimante du système)"
// or "ESC/POS"), then, shown for ESC/POS only, the inputs named after its poste.conf keys
// ("imprimante_connexion", "imprimante_adresse", …, "tiroir_caissiers": cashiers may open
// the drawer at the till) and the button "page_de_test".
class SettingsView : public Vue {
public:
    explicit SettingsView(QWidget* parent);
    // Nothing: what the user typed stays until the main window closes.
    void on_show() override {}

private:
    void enregistrer();
    QString valeur(const std::string& cle) const;
    void imprimante_du_poste(QWidget* contenu, QBoxLayout* pile);
    // The printer as typed; none for the PDF. ErreurMetier when a field is wrong.
    std::optional<escpos::Imprimante> imprimante_saisie() const;

    std::map<std::string, QWidget*> m_champs;
    QLabel* m_info;
    QCheckBox* m_coupe = nullptr;
    QCheckBox* m_tiroir = nullptr;
    QCheckBox* m_tiroir_caissiers = nullptr;
};

}  // namespace ui
