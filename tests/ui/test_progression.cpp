/*
 * Checks ProgressDialog, which runs a work function on its own thread and gives it a
 * progression::Rappel callback to report a step, a done count and a total. The callback's return
 * value tells the work whether to go on, and the dialog reports the outcome through one of three
 * signals: reussi with the returned string, echoue with an exception's message, or annule when the
 * work throws progression::Annulee. The tests use atomics shared with the work so they can see
 * from the test thread when it stopped. They also cover texte_progression, a dialog made with
 * sans_annulation, and a dialog destroyed with its parent while its work is still running.
 */
#include <gmock/gmock.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "ui/essais_ecrans.h"
#include "ui/progress_dialog.h"

using namespace ui;

namespace {

// One row of the parameterised table: the step name, the done and total counts given to
// texte_progression, and the exact text expected back.
struct CasTexte {
    const char* etape;
    std::int64_t fait, total;
    const char* attendu;
};

class TexteProgression : public ::testing::TestWithParam<CasTexte> {};

TEST_P(TexteProgression, ChiffresGroupesParTrois) {
    const CasTexte& c = GetParam();
    EXPECT_EQ(texte_progression(c.etape, c.fait, c.total).toStdString(), c.attendu);
}

// The cases cover digits grouped by three with a space, a zero total kept as "0 / 0", a count
// below a thousand left ungrouped, and 64-bit counts beyond the int range grouped the same way.
INSTANTIATE_TEST_SUITE_P(
    Cas, TexteProgression,
    ::testing::Values(
        CasTexte{"Feuille Lignes", 412000, 1000000, "Feuille Lignes : 412 000 / 1 000 000"},
        CasTexte{"Feuille Ventes", 0, 0, "Feuille Ventes : 0 / 0"},
        CasTexte{"Feuille Ventes", 999, 1000, "Feuille Ventes : 999 / 1 000"},
        CasTexte{"Écriture du fichier", 1, 1, "Écriture du fichier : 1 / 1"},
        CasTexte{"X", 123456789012, 123456789012, "X : 123 456 789 012 / 123 456 789 012"}));

// Same lookup as test::enfant, but the type defaults to a plain QWidget so it can be left out.
template <class W = QWidget>
W* enfant(QWidget* parent, const char* nom) {
    return test::enfant<W>(parent, nom);
}

TEST(DialogueProgression, MontreLAvancementEtSArreteSurAnnuler) {
    QWidget fenetre;
    std::atomic<bool> refuse{false};
    auto* d = new ProgressDialog(&fenetre, "Export Excel",
                                 [&](const progression::Rappel& r) -> std::string {
                                     // Works until told to stop, as a long export does.
                                     while (r("Feuille Lignes", 412000, 1000000))
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                     // Reached only after the callback returns false, so refuse
                                     // records that the work saw the request to stop.
                                     refuse = true;
                                     throw progression::Annulee();
                                 });
    QSignalSpy annule(d, &ProgressDialog::annule);
    QSignalSpy reussi(d, &ProgressDialog::reussi);
    d->open();
    auto* texte = enfant<QLabel>(d, "label_progression");
    // The label shows the callback's text only after the work thread has reported it, so the test
    // waits up to ten seconds for it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return texte->text() == "Feuille Lignes : 412 000 / 1 000 000"; }, 10000));
    // 412 000 of 1 000 000 shows as 412, so the bar counts in thousandths of the total.
    EXPECT_EQ(enfant<QProgressBar>(d, "barre_progression")->value(), 412);
    // The window goes on drawing while the work runs.
    d->repaint();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(refuse);

    enfant<QPushButton>(d, "bouton_annuler")->click();
    // After the click the work stops and throws Annulee, and the dialog reports that through
    // annule and not reussi.
    ASSERT_TRUE(annule.wait(10000));
    EXPECT_TRUE(refuse);
    EXPECT_TRUE(reussi.isEmpty());
    // The window has no ProgressDialog child left once the dialog has been deleted after its work
    // ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fenetre.findChild<ProgressDialog*>(); }, 5000));
}

TEST(DialogueProgression, IssueDuTravailTransmise) {
    QWidget fenetre;
    auto* ok = new ProgressDialog(&fenetre, "T", [](const progression::Rappel& r) {
        r("Étape", 1, 1);
        return std::string("/tmp/fait.xlsx");
    });
    QSignalSpy reussi(ok, &ProgressDialog::reussi);
    ok->open();
    ASSERT_TRUE(reussi.wait(10000));
    // The string returned by the work reaches reussi, and the dialog is hidden by then.
    EXPECT_EQ(reussi.at(0).at(0).toString(), "/tmp/fait.xlsx");
    EXPECT_FALSE(ok->isVisible());

    auto* ko = new ProgressDialog(&fenetre, "T", [](const progression::Rappel&) -> std::string {
        throw std::runtime_error("Disque plein.");
    });
    QSignalSpy echoue(ko, &ProgressDialog::echoue);
    QSignalSpy annule(ko, &ProgressDialog::annule);
    ko->open();
    ASSERT_TRUE(echoue.wait(10000));
    // The exception's message is passed on through echoue, and a failure is not also reported as a
    // cancellation.
    EXPECT_EQ(echoue.at(0).at(0).toString(), "Disque plein.");
    EXPECT_TRUE(annule.isEmpty());
}

// Work that must not stop halfway: no "Annuler", Escape does nothing, the work ends and
// its outcome is told.
TEST(DialogueProgression, SansAnnulationVaJusquAuBout) {
    // The work waits for liberer, so the dialog is still running while Escape and reject() are
    // tried.
    QWidget fenetre;
    std::atomic<bool> liberer{false};
    auto* d = new ProgressDialog(&fenetre, "Restauration", [&](const progression::Rappel&) {
        while (!liberer)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("fait");
    });
    // annoncer sets the label before any progress is reported; this work never calls the callback,
    // so that text stays.
    d->annoncer("Restauration du magasin…");
    d->sans_annulation();
    QSignalSpy reussi(d, &ProgressDialog::reussi);
    QSignalSpy annule(d, &ProgressDialog::annule);
    d->open();
    EXPECT_EQ(enfant<QLabel>(d, "label_progression")->text(), "Restauration du magasin…");
    EXPECT_FALSE(enfant<QPushButton>(d, "bouton_annuler")->isVisible());
    // Neither the Escape key nor a direct reject() closes a dialog made with sans_annulation.
    QTest::keyClick(d, Qt::Key_Escape);
    d->reject();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(enfant<QLabel>(d, "label_progression")->text(), "Restauration du magasin…");
    // Releasing the work lets it return, and only then does reussi fire.
    liberer = true;
    ASSERT_TRUE(reussi.wait(10000));
    EXPECT_EQ(reussi.at(0).at(0).toString(), "fait");
    EXPECT_TRUE(annule.isEmpty());
}

// Destroyed with its parent while the work runs: the work is told to stop and joined.
TEST(DialogueProgression, DetruitPendantLeTravail) {
    // Declared outside the block so it can still be read after the window and its dialog are
    // destroyed.
    std::atomic<bool> arrete{false};
    {
        QWidget fenetre;
        auto* d = new ProgressDialog(&fenetre, "T", [&](const progression::Rappel& r) {
            while (r("Étape", 1, 2))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            arrete = true;
            return std::string();
        });
        d->open();
        auto* texte = enfant<QLabel>(d, "label_progression");
        ASSERT_TRUE(QTest::qWaitFor([&] { return texte->text() == "Étape : 1 / 2"; }, 10000));
    }
    // The block's end destroyed the window and the dialog with it; arrete can already be true here
    // only if destruction made the callback return false and waited for the work to return.
    EXPECT_TRUE(arrete);
}

}  // namespace
