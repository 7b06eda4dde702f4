#pragma once

#include <QString>
#include <map>
#include <string>

#include "ui/vue.h"

class QLabel;

// The shop's identity and receipt options: edited here, stored as shop settings and laid
// over the configuration at once, so that the next receipt or amount uses them.
namespace ui {

// One input per setting key (an entry, or an option menu for the two numbers), each
// named after its key; under "Poste", the entry "caisse" (this PC's till, kept in its
// poste.conf); the button "enregistrer", the label "info", and under the footer
// entry "caracteres_ligne" (characters a receipt line holds on each roll width).
class SettingsView : public Vue {
public:
    explicit SettingsView(QWidget* parent);
    // Nothing: what the user typed stays until the main window closes.
    void on_show() override {}

private:
    void enregistrer();
    QString valeur(const std::string& cle) const;

    std::map<std::string, QWidget*> m_champs;
    QLabel* m_info;
};

}  // namespace ui
