#include <gmock/gmock.h>

#include <unistd.h>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/boites_non_lues.h"
#include "ui/pos_view.h"
#include "ui/toolkit/boites.h"
#include "ui/toolkit/theme.h"
#include "ui/toolkit/travaux.h"

// GUI tests run headless, under a French locale (numbers must not depend on it). No box
// may ever wait for a click, so an answering machine is in place for the whole run (each
// test puts its own on top to read what was shown). Printing, viewers and copies run at
// once on the test's thread, unless a test about the waiting itself switches that off.
int main(int argc, char** argv) {
    // Off screen, on a screen larger than every window, as at the shop.
    const auto ecran = std::filesystem::temp_directory_path() /
                       ("vimarda-ecran-1400x900-" + std::to_string(getpid()) + ".json");
    std::ofstream(ecran)
        << R"({"screens": [{"name": "essai", "x": 0, "y": 0, "width": 1400,)"
           R"( "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const std::string plateforme = "offscreen:configfile=" + ecran.string();
    setenv("QT_QPA_PLATFORM", plateforme.c_str(), 1);
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    ui::toolkit::boites::Automate sans_clic;
    // Keys sent by a test come all at once: unless a test times them itself, they are a
    // person's, a fifth of a second apart, never a scanner's burst.
    ui::horloge_touches() = [instant = std::int64_t{0}]() mutable { return instant += 200; };
    ui::toolkit::TRAVAUX_SYNCHRONES = true;
    ::testing::InitGoogleMock(&argc, argv);
    test::verifier_boites_a_chaque_test(sans_clic);
    const int resultat = RUN_ALL_TESTS();
    std::filesystem::remove(ecran);
    return resultat;
}
