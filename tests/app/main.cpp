#include <gmock/gmock.h>

#include <QApplication>
#include <cstdlib>

#include "ui/toolkit/boites.h"
#include "ui/toolkit/theme.h"

// GUI tests run headless, under a French locale (numbers must not depend on it). No box
// may ever wait for a click, so an answering machine is in place for the whole run (each
// test puts its own on top to read what was shown).
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    ui::toolkit::boites::Automate sans_clic;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
