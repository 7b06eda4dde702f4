#include "app/demarrage.h"

#include <QApplication>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "base/config.h"
#include "core/auth.h"
#include "core/sauvegardes_auto.h"
#include "core/settings.h"
#include "database/db.h"
#include "ui/login_view.h"
#include "ui/main_window.h"
#include "ui/toolkit/toolkit.h"

namespace app {

namespace {

// Whether an error box can be shown: an application already made, or a display server
// to open one on. Only asked after a failed start-up.
bool ecran_disponible() {
    if (QApplication::instance())
        return true;
    for (const char* nom : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(nom);
        if (v && *v)
            return true;
    }
    return false;
}

// The program's application, unless one exists already (tests make their own). It goes
// when the returned pointer does, after every window.
std::unique_ptr<QApplication> application() {
    if (QApplication::instance())
        return nullptr;
    static int argc = 1;
    static char nom[] = "vimarda";
    static char* argv[] = {nom, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimarda"));
    ui::toolkit::preparer_application();
    return app;
}

}  // namespace

void boucle_connexion() {
    while (true) {
        std::optional<auth::Utilisateur> user;
        {
            ui::LoginWindow login;
            login.executer();
            user = login.user;
        }
        if (!user)
            return;
        bool relogin = false;
        {
            ui::MainWindow fenetre(*user);
            fenetre.executer();
            relogin = fenetre.relogin;
        }
        if (!relogin)
            return;
        sauvegardes_auto::copie_automatique();
    }
}

int demarrer(const std::optional<std::filesystem::path>& home) {
    try {
        config::charger(home);
        db::init_db();
        auth::assurer_utilisateurs_defaut();
        settings::charger_dans_config();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        if (ecran_disponible()) {
            auto app = application();
            ui::toolkit::boites::erreur(nullptr, QStringLiteral("Erreur"),
                                        QString::fromUtf8(e.what()));
        }
        return 1;
    }
    // Never stops the till: a failure waits for the administrator's next login.
    sauvegardes_auto::copie_automatique();
    auto app = application();
    boucle_connexion();
    return 0;
}

}  // namespace app
