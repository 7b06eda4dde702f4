#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QErrorMessage>
#include <QMessageBox>
#include <QWidget>
#include <memory>

#include "ui/toolkit/boites.h"

namespace test {

// A GUI test fails when it ends with an error nobody read: an error box that reached the
// run's answering machine (a test reads its own boxes through an Automate of its own), or a
// message box still open on the screen, which would wait for a click at the shop.
class BoitesNonLues : public ::testing::EmptyTestEventListener {
public:
    explicit BoitesNonLues(ui::toolkit::boites::Automate& fond) : m_fond(fond) {}

    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const auto& b : m_fond.relever()) {
            if (b.genre == ui::toolkit::boites::Genre::erreur)
                ADD_FAILURE() << "Boîte d'erreur laissée sans lecture : « " << b.titre.toStdString()
                              << " » — " << b.texte.toStdString()
                              << " (un Automate du test doit la relever).";
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() ||
                !(qobject_cast<QMessageBox*>(w) || qobject_cast<QErrorMessage*>(w)))
                continue;
            const auto* m = qobject_cast<QMessageBox*>(w);
            ADD_FAILURE() << "Boîte de message encore ouverte à la fin du test : « "
                          << w->windowTitle().toStdString() << " »"
                          << (m ? " — " + m->text().toStdString() : std::string());
            w->close();
        }
    }

private:
    ui::toolkit::boites::Automate& m_fond;
};

// Puts the check before the printer of results, so that a test it fails is shown failed.
inline void verifier_boites_a_chaque_test(ui::toolkit::boites::Automate& fond) {
    auto& auditeurs = ::testing::UnitTest::GetInstance()->listeners();
    ::testing::TestEventListener* imprimeur = auditeurs.Release(auditeurs.default_result_printer());
    auditeurs.Append(new BoitesNonLues(fond));
    if (imprimeur)
        auditeurs.Append(imprimeur);
}

}  // namespace test
