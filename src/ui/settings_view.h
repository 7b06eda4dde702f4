#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "ui/toolkit/toolkit.h"
#include "ui/vue.h"

// The shop's identity and receipt options: edited here, stored as shop settings and laid
// over the configuration at once, so that the next receipt or amount uses them.
namespace ui {

class SettingsView : public Vue {
public:
    explicit SettingsView(QWidget* parent);
    // Nothing: what the user typed stays until the main window closes.
    void on_show() override {}

    // One input per setting key (an entry, or an option menu for the two numbers), each
    // named after its key.
    std::map<std::string, QWidget*> champs;

private:
    void enregistrer();
    QString valeur(const std::string& cle) const;

    toolkit::Libelle* m_info;
};

}  // namespace ui
