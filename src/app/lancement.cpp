/*
 * Reads the command line and settles it in order: a usage error, help or version ends at once; a
 * transfer, backup or restore runs on its own, without the home lock; otherwise the home is
 * created, its lock taken for the whole session, the demo store filled when asked, and demarrer
 * runs the program. Any failure before demarrer is told through signaler and gives status 1.
 */
#include "app/lancement.h"

#include <QApplication>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/demarrage.h"
#include "app/instance_unique.h"
#include "app/ligne_commande.h"
#include "app/sauvegarde_commande.h"
#include "base/config.h"
#include "base/fichier.h"
#include "core/auth.h"
#include "core/demo.h"
#include "database/db.h"
#include "ui/toolkit/toolkit.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Says why the program stops: on the error output, and in a box when there is a screen
// (a start from the menu has no terminal to read).
void signaler(const std::string& texte, bool erreur) {
    // The text always reaches the error output, with or without a screen.
    std::cerr << texte << '\n';
    // A screen counts as there when an application already exists or DISPLAY or WAYLAND_DISPLAY is
    // set and non-empty.
    bool ecran = QApplication::instance() != nullptr;
    for (const char* nom : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(nom);
        ecran = ecran || (v && *v);
    }
    if (!ecran)
        return;
    // An application made here lives only until this function returns, after the box has been
    // closed.
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        // Static, because QApplication keeps the argc and argv it is given for its whole life.
        static int argc = 1;
        static char nom[] = "vimarda";
        static char* argv[] = {nom, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Vimarda"));
        ui::toolkit::preparer_application();
    }
    if (erreur)
        ui::toolkit::boites::erreur(nullptr, QStringLiteral("Erreur"),
                                    QString::fromStdString(texte));
    else
        ui::toolkit::boites::information(nullptr, QStringLiteral("Vimarda"),
                                         QString::fromStdString(texte));
}

}  // namespace

int lancer(int argc, char** argv) {
    // The program's own name is skipped; with argc zero the list is empty.
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto options = ligne_commande::analyser(arguments, std::getenv("VIMARDA_HOME"));
    if (!options.erreur.empty()) {
        std::cerr << options.erreur << '\n';
        return ligne_commande::CODE_ERREUR_USAGE;
    }
    if (options.aide) {
        std::cout << ligne_commande::texte_aide();
        return 0;
    }
    if (options.version) {
        std::cout << ligne_commande::texte_version() << '\n';
        return 0;
    }

    // Runs before --base is applied, so a transfer never sees BASE_DEMANDEE set by this command
    // line.
    if (options.transferer_vers) {
        const fs::path home_choisi =
            options.home ? fs::absolute(*options.home) : config::home_par_defaut();
        return sauvegarde_commande::transferer(home_choisi, options.transferer_vers->string());
    }
    if (options.base)
        config::BASE_DEMANDEE = options.base->string();

    // The analyser leaves at most one of --sauvegarder, --restaurer and --transferer-vers, so this
    // choice between two is enough.
    if (options.sauvegarder || options.restaurer) {
        const fs::path home_choisi =
            options.home ? fs::absolute(*options.home) : config::home_par_defaut();
        return options.sauvegarder
                   ? sauvegarde_commande::sauvegarder(home_choisi, *options.sauvegarder)
                   : sauvegarde_commande::restaurer(
                         home_choisi, *options.restaurer,
                         options.dans ? std::optional<std::string>(options.dans->string())
                                      : std::nullopt);
    }

    // Declared outside the try so the lock stays held until lancer returns, through all of
    // demarrer.
    std::optional<VerrouMaison> verrou;
    fs::path home;
    try {
        home = options.home ? fs::absolute(*options.home) : config::home_par_defaut();
        fichier::creer_dossier_prive(home);
        // Throws when the lock file cannot be used; returns nothing when another process holds it.
        verrou = VerrouMaison::prendre(fichier_verrou(home));
    } catch (const std::exception& e) {
        signaler(e.what(), true);
        return 1;
    }
    if (!verrou) {
        signaler(DEJA_OUVERT, false);
        return 1;
    }
    // The demo store is filled under the lock; demarrer then loads the configuration of the same
    // home again.
    if (options.demo) {
        try {
            config::charger(home);
            db::init_db();
            auth::assurer_utilisateurs_defaut();
            demo::Bilan bilan = demo::remplir();
            std::cout << "Magasin de démonstration\u00a0: " << bilan.produits << " produits, "
                      << bilan.ventes << " ventes sur un mois.\n";
        } catch (const std::exception& e) {
            signaler(e.what(), true);
            return 1;
        }
    }
    return demarrer(home);
}

}  // namespace app
