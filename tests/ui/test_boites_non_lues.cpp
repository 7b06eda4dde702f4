#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QMessageBox>

#include "ui/boites_non_lues.h"
#include "ui/toolkit/boites.h"

namespace {

namespace boites = ui::toolkit::boites;

// The check each GUI test ends with: an error left unread or a box left open fails it;
// an information, or nothing, does not.
TEST(BoitesNonLues, UneErreurNonLueOuUneBoiteOuverteFaitEchouer) {
    boites::Automate fond;
    test::BoitesNonLues verification(fond);
    const ::testing::TestInfo& ce_test = *::testing::UnitTest::GetInstance()->current_test_info();

    boites::erreur(nullptr, QStringLiteral("Erreur"), QStringLiteral("Disque plein"));
    EXPECT_NONFATAL_FAILURE(verification.OnTestEnd(ce_test), "Disque plein");
    // Read once, it is not reported again.
    verification.OnTestEnd(ce_test);

    boites::information(nullptr, QStringLiteral("Vente"), QStringLiteral("Vente enregistrée."));
    verification.OnTestEnd(ce_test);

    auto* ouverte = new QMessageBox(QMessageBox::Critical, QStringLiteral("Impression"),
                                    QStringLiteral("Imprimante absente"));
    ouverte->setAttribute(Qt::WA_DeleteOnClose);
    ouverte->show();
    EXPECT_NONFATAL_FAILURE(verification.OnTestEnd(ce_test), "Imprimante absente");
    EXPECT_FALSE(ouverte->isVisible());
}

}  // namespace
