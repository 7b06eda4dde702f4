#include "app/demarrage.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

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

// How many passwords the start-up box asks for before giving up.
constexpr int ESSAIS_MOT_DE_PASSE = 3;

// The server's password, asked in a box; nothing when the user cancels.
std::optional<std::string> demander_mot_de_passe(bool refuse) {
    QInputDialog boite;
    boite.setWindowTitle(QStringLiteral("Mot de passe du serveur"));
    QString texte = QString::fromUtf8(
                        "Le serveur de la base de données « %1 » demande un mot de passe.\n"
                        "Il reste en mémoire le temps de cette session et n'est jamais enregistré.")
                        .arg(QString::fromStdString(db::adresse_sans_secret(config::BASE)));
    if (refuse)
        texte = QString::fromUtf8("Mot de passe refusé par le serveur.\n\n") + texte;
    // A "&" of the address is no keyboard shortcut.
    boite.setLabelText(texte.replace(QLatin1Char('&'), QStringLiteral("&&")));
    boite.setTextEchoMode(QLineEdit::Password);
    boite.setOkButtonText(QStringLiteral("Se connecter"));
    boite.setCancelButtonText(QStringLiteral("Quitter"));
    if (boite.exec() != QDialog::Accepted)
        return std::nullopt;
    return boite.textValue().toStdString();
}

// One window at a time: the login window, then the user's main window, then the login
// window again after a logout. The event loop ends when either window is closed.
class Boucle : public QObject {
public:
    explicit Boucle(const ui::Fabriques& fabriques) : m_fabriques(fabriques) {}

    // The automatic copy when one is due, off the window's thread: the login window shows at
    // once, with a note while the copy runs. Never throws: a failed copy waits for the
    // administrator's next login. One copy at a time.
    void copier() {
        if (m_copie_en_cours)
            return;
        m_copie_en_cours = true;
        noter();
        ui::toolkit::en_arriere_plan<bool>(
            this,
            [] {
                sauvegardes_auto::copie_automatique();
                return true;
            },
            [this](bool) {
                m_copie_en_cours = false;
                noter();
            });
    }

    void connexion() {
        auto* login = new ui::LoginWindow;
        m_login = login;
        noter();
        login->setAttribute(Qt::WA_QuitOnClose, false);
        connect(login, &QDialog::finished, this, [this, login](int resultat) {
            std::optional<auth::Utilisateur> user = login->user();
            login->deleteLater();
            if (resultat == QDialog::Accepted && user)
                principale(*user);
            else
                QCoreApplication::quit();
        });
        login->show();
    }

private:
    void principale(const auth::Utilisateur& user) {
        ui::MainWindow* fenetre = nullptr;
        try {
            fenetre = new ui::MainWindow(user, m_fabriques);
        } catch (const std::exception& e) {
            // A store that cannot be read while the window is built: say why, and let
            // the user try again.
            ui::toolkit::boites::erreur(nullptr, QStringLiteral("Erreur"),
                                        QString::fromUtf8(e.what()));
            connexion();
            return;
        }
        fenetre->setAttribute(Qt::WA_DeleteOnClose);
        fenetre->setAttribute(Qt::WA_QuitOnClose, false);
        connect(fenetre, &ui::MainWindow::deconnexion, this, [this, fenetre] {
            fenetre->deleteLater();
            connexion();
            copier();
        });
        connect(fenetre, &ui::MainWindow::fermee, this, [] { QCoreApplication::quit(); });
        fenetre->show();
        // A copy that failed since: the administrator is told once, over the main window.
        if (user.role == "admin") {
            std::optional<std::string> echec;
            try {
                echec = sauvegardes_auto::prendre_message_echec();
            } catch (const std::exception&) {
                // A store that cannot be read now: the message waits for another login.
            }
            if (echec)
                ui::toolkit::boites::avertissement(fenetre, QStringLiteral("Sauvegarde"),
                                                   QString::fromUtf8(*echec));
        }
    }

    void noter() {
        if (m_login)
            m_login->montrer_note(
                m_copie_en_cours ? QStringLiteral("Sauvegarde automatique en cours…") : QString());
    }

    const ui::Fabriques& m_fabriques;
    QPointer<ui::LoginWindow> m_login;
    bool m_copie_en_cours = false;
};

}  // namespace

void boucle_connexion(const ui::Fabriques& fabriques, bool copie) {
    Boucle boucle(fabriques);
    boucle.connexion();
    if (copie)
        boucle.copier();
    QApplication::exec();
    // A copy, a print or a viewer still being waited for ends before the program does.
    ui::toolkit::attendre_travaux();
    // Whatever window is left goes before the application does.
    std::vector<QPointer<QWidget>> restes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<ui::LoginWindow*>(w) || qobject_cast<ui::MainWindow*>(w))
            restes.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : restes)
        delete w.data();
}

int demarrer(const std::optional<std::filesystem::path>& home) {
    std::unique_ptr<QApplication> app;
    auto echec = [&](const std::exception& e) {
        std::cerr << e.what() << '\n';
        if (ecran_disponible()) {
            if (!app)
                app = application();
            ui::toolkit::boites::erreur(nullptr, QStringLiteral("Erreur"),
                                        QString::fromUtf8(e.what()));
        }
        return 1;
    };
    for (int essai = 0;; ++essai) {
        try {
            config::charger(home);
            db::init_db();
            auth::assurer_utilisateurs_defaut();
            settings::charger_dans_config();
            break;
        } catch (const db::ErreurBase& e) {
            // A server that wants a password no ~/.pgpass gave: asked for here, kept in
            // memory only. A cancelled box ends the start with the server's sentence.
            if (!db::mot_de_passe_demande(e) || essai >= ESSAIS_MOT_DE_PASSE || !ecran_disponible())
                return echec(e);
            if (!app)
                app = application();
            const auto mot_de_passe = demander_mot_de_passe(essai > 0);
            if (!mot_de_passe)
                return echec(e);
            db::retenir_mot_de_passe(*mot_de_passe);
        } catch (const std::exception& e) {
            return echec(e);
        }
    }
    if (!app)
        app = application();
    boucle_connexion(ui::fabriques_sections(), true);
    return 0;
}

}  // namespace app
