#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "base/config.h"
#include "base/horloge.h"
#include "base/poste.h"
#include "core/auth.h"
#include "core/caisse.h"
#include "core/escpos.h"
#include "support/comptage.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/pos_view.h"

using namespace ui;
namespace fs = std::filesystem;

namespace {

// A cashier's till on a PC whose ESC/POS printer is a plain file standing in for the USB
// device; the drawer hangs on that printer.
class TiroirCaisse : public test::AvecBase {
protected:
    TiroirCaisse() {
        toolkit::TRAVAUX_SYNCHRONES = true;  // the worker's answer read as soon as asked
        horloge::fixer("2026-05-10T09:00:00");
        session = caisse::ouvrir_session("awa", 0);
        std::ofstream(lp0).close();
        imprimante.destination = {escpos::Connexion::fichier, lp0.string(), 9600};
        escpos::enregistrer_imprimante(conf, imprimante);
        vue.show();
        vue.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&vue));
        vue.on_show();
    }
    ~TiroirCaisse() override { horloge::liberer(); }

    void maj_f6() {
        QTest::keyClick(test::enfant<QLineEdit>(&vue, "entree_scan"), Qt::Key_F6,
                        Qt::ShiftModifier);
    }
    std::string message() {
        if (!test::enfant<QWidget>(&vue, "bandeau")->isVisible())
            return "";
        return (test::enfant<QLabel>(&vue, "message_titre")->text() + " | " +
                test::enfant<QLabel>(&vue, "message")->text())
            .toStdString();
    }
    static std::int64_t ouvertures() {
        return test::compter("SELECT COUNT(*) FROM cash_drawer_openings");
    }

    const fs::path conf = config::APP_HOME / "poste.conf";
    const fs::path lp0 = config::APP_HOME / "lp0";
    escpos::Imprimante imprimante;
    std::int64_t session = 0;
    POSView vue{nullptr, auth::Utilisateur{3, "awa", "vendeur", false}};
};

TEST_F(TiroirCaisse, MajF6OuvreLeTiroirQuandLePosteLePermet) {
    EXPECT_EQ(test::enfant<QPushButton>(&vue, "bouton_ouvrir_tiroir")->text(),
              "Ouvrir le tiroir  (Maj+F6)");

    // Not allowed to cashiers by default: refused in the strip, nothing sent nor recorded.
    maj_f6();
    EXPECT_EQ(message(),
              "Tiroir-caisse | Seul un administrateur peut ouvrir le tiroir-caisse sans vente.");
    EXPECT_EQ(test::lire_fichier(lp0), "");
    EXPECT_EQ(ouvertures(), 0);

    imprimante.tiroir.caissiers = true;
    escpos::enregistrer_imprimante(conf, imprimante);
    horloge::fixer("2026-05-10T10:20:00");
    maj_f6();
    EXPECT_EQ(message(), "");  // the drawer opening says enough
    EXPECT_EQ(test::lire_fichier(lp0), escpos::impulsion_tiroir(imprimante.tiroir));
    const auto o = caisse::ouvertures_tiroir(session);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].vendeur, "awa");
    EXPECT_EQ(o[0].date, "2026-05-10T10:20:00");
    EXPECT_EQ(vue.focusWidget(), test::enfant<QLineEdit>(&vue, "entree_scan"));

    // Back on the PDF printer: said, nothing recorded.
    escpos::enregistrer_imprimante(conf, std::nullopt);
    maj_f6();
    EXPECT_EQ(message(),
              "Tiroir-caisse | Le tiroir-caisse ne s'ouvre que par une imprimante de tickets "
              "ESC/POS : choisissez-la dans Réglages › Poste.");
    EXPECT_EQ(ouvertures(), 1);
}

// The printer gone: the strip says why the drawer stayed shut.
TEST_F(TiroirCaisse, UneImprimanteAbsenteSeDitDansLeBandeau) {
    imprimante.tiroir.caissiers = true;
    escpos::enregistrer_imprimante(conf, imprimante);
    fs::remove(lp0);
    test::enfant<QPushButton>(&vue, "bouton_ouvrir_tiroir")->click();
    EXPECT_EQ(message(),
              "Tiroir-caisse | Le tiroir-caisse ne s'est pas ouvert : Imprimante "
              "introuvable : " +
                  lp0.string() +
                  " n'existe pas. Vérifiez qu'elle est allumée et que son câble est "
                  "branché.");
    EXPECT_EQ(ouvertures(), 0);
}

}  // namespace
