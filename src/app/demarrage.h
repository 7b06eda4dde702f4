#pragma once

#include <filesystem>
#include <optional>

#include "ui/main_window.h"

namespace app {

// The whole program: configuration and home, store, default accounts, shop settings,
// then the login loop. Returns the exit status. A failure before any window ends it at
// once with a non-zero status, its message on the error output and, when a display is
// there, in an error box.
int demarrer(const std::optional<std::filesystem::path>& home = std::nullopt);

// The login loop alone, in the application's event loop: a new login window, then a main
// window for the user, as long as users log out. A main window that cannot be built shows
// why in an error box and the login window comes back. Needs the QApplication; returns
// when the program is to end. With `copie`, the automatic copy due at start-up runs beside
// the first login window; each logout starts the one due then.
void boucle_connexion(const ui::Fabriques& fabriques = ui::fabriques_sections(),
                      bool copie = false);

}  // namespace app
