/*
 * Drives the till-closing dialog, the logout reminder, the return dialog, the cash figures of the
 * payments tab and daily report, and receipt printing through real widgets, all over one fixture
 * that opens a drawer and records a cash sale. Each test builds its widgets on that state, acts
 * with keys and clicks, then checks widget texts, the message boxes recorded by the Automate and
 * the till's stored records. Yes/no answers are set on the Automate before the action that asks,
 * and relever reads back the boxes shown since the last read. Scripts named lp, lpstat and
 * xdg-open are written in the fixture's bin folder so printing and opening run them.
 */
#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "base/config.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/paiements.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"
#include "ui/caisse_dialogs.h"
#include "ui/daily_report_dialog.h"
#include "ui/essais_ecrans.h"
#include "ui/main_window.h"
#include "ui/pos_view.h"
#include "ui/reports_caisse.h"
#include "ui/return_dialog.h"

using namespace ui;
using Genre = toolkit::boites::Genre;

namespace {

// Awa's drawer: a float of 10 000 and one cash sale of 2 500, paid with a 5 000 note.
class TiroirOuvert : public test::AvecBase {
protected:
    // The fake commands live in the test home's bin folder, and lp and xdg-open are set up before
    // the sale below is finalised.
    TiroirOuvert() : commandes(maison.chemin() / "bin") {
        commandes.commande("lp");
        commandes.commande("xdg-open");
        // The clock is fixed at 08:00 so the session and the sale carry a known time; the
        // destructor frees it again.
        horloge::fixer("2026-05-10T08:00:00");
        coque = models::creer_produit("Coque", std::nullopt, "", "", 1800, 2500, 10).first;
        // Opening float 10 000; the cash sale then takes a 5 000 note for 2 500, so 2 500 goes
        // back as change and the drawer should hold 10 000 + 5 000 - 2 500 = 12 500.
        session = caisse::ouvrir_session("awa", 10000);
        paiements::finaliser_vente_payee({{coque, 1, 2500}}, {{"Espèces", 5000, {}}}, "awa",
                                         session);
    }
    ~TiroirOuvert() override { horloge::liberer(); }

    // The child is found by object name and dereferenced at once, so each name checked must exist
    // in the dialog.
    static bool visible(QWidget* racine, const char* nom) {
        return test::enfant<QWidget>(racine, nom)->isVisible();
    }

    test::FaussesCommandes commandes;
    toolkit::boites::Automate boites;
    auth::Utilisateur awa{3, "awa", "vendeur", false};
    // Ids of the product and of awa's open session, set in the constructor.
    std::int64_t coque = 0, session = 0;
};

// The counted amounts come first; the expected ones and the differences show only once the
// count is taken, and it cannot change after that.
TEST_F(TiroirOuvert, ComptageAlAveugle) {
    // The dialog takes fenetre as parent, so it is deleted with it at the end of the test.
    QWidget fenetre;
    auto* d = new CashCloseDialog(&fenetre, session, awa);
    d->open();
    // Expected figure, gap, total gap and the close button all stay hidden while the count is
    // blind.
    const char* caches[] = {"attendu:Espèces", "ecart:Espèces", "label_ecart_total",
                            "bouton_cloturer"};
    for (const char* nom : caches)
        EXPECT_FALSE(visible(d, nom)) << nom;
    EXPECT_TRUE(visible(d, "label_aveugle"));
    auto* especes = test::enfant<QLineEdit>(d, "compte:Espèces");
    // Focus starts on the cash count so the cashier can type at once.
    EXPECT_EQ(d->focusWidget(), especes);

    // Enter with nothing counted: said, nothing shown.
    QTest::keyClick(especes, Qt::Key_Return);
    // An empty count is refused in the error label, not in a box, and the figures stay hidden.
    EXPECT_EQ(test::enfant<QLabel>(d, "label_erreur")->text(),
              "Comptez les espèces du tiroir avant de clôturer.");
    EXPECT_FALSE(visible(d, "attendu:Espèces"));

    // Counted-by starts as the logged user but can be changed to whoever counted.
    auto* compte_par = test::enfant<QLineEdit>(d, "entree_compte_par");
    EXPECT_EQ(compte_par->text(), "awa");
    compte_par->setText("binta");
    test::taper(especes, "12000");
    // Enter with a count takes it: 12 000 counted against 12 500 expected gives 12 000 - 12 500 =
    // -500, and the hidden figures appear.
    QTest::keyClick(especes, Qt::Key_Return);
    for (const char* nom : caches)
        EXPECT_TRUE(visible(d, nom)) << nom;
    EXPECT_FALSE(visible(d, "bouton_valider_comptage"));
    EXPECT_EQ(test::enfant<QLabel>(d, "attendu:Espèces")->text(), "12 500 FCFA");
    EXPECT_EQ(test::enfant<QLabel>(d, "ecart:Espèces")->text(), "-500 FCFA");
    // Once taken, the count and the counter's name are read-only, so the gap shown cannot be
    // changed by retyping.
    EXPECT_TRUE(especes->isReadOnly());
    EXPECT_TRUE(compte_par->isReadOnly());
    // Taking the count opens no box.
    EXPECT_TRUE(boites.relever().empty());

    // The next yes/no box is answered yes; a second Enter now asks to close, and the close is
    // reported in a second box.
    boites.repondre_oui_non(true);
    QTest::keyClick(especes, Qt::Key_Return);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].titre, "Caisse clôturée");
    const caisse::BilanSession bilan = caisse::bilan_session(session);
    // The stored session keeps who counted (binta, typed in) apart from who closed (awa, the
    // dialog's user), with the -500 gap.
    EXPECT_EQ(bilan.session.compte_par, "binta");
    EXPECT_EQ(bilan.session.cloture_par, "awa");
    EXPECT_EQ(bilan.ecart_total, -500);
}

TEST_F(TiroirOuvert, ComptageAvecAttenduQuandLaBoutiqueLeVeut) {
    // Blind counting is a shop-wide setting: off, the expected figure shows from the start and
    // there is no validate-count step. It is set back to blind before the test ends.
    caisse::choisir_comptage_aveugle(false);
    QWidget fenetre;
    auto* d = new CashCloseDialog(&fenetre, session, awa);
    d->open();
    EXPECT_TRUE(visible(d, "attendu:Espèces"));
    EXPECT_FALSE(visible(d, "label_aveugle"));
    EXPECT_FALSE(d->findChild<QPushButton*>("bouton_valider_comptage"));
    caisse::choisir_comptage_aveugle(true);
    EXPECT_TRUE(caisse::comptage_aveugle());
}

// A logout with the drawer open asks, "Non" by default: the logout goes on, the drawer stays
// open. "Oui" counts and closes it first.
TEST_F(TiroirOuvert, DeconnexionRappelleLaCaisseOuverte) {
    MainWindow w(awa);
    w.show();
    // Empties the box record so the count below covers only the logout.
    boites.relever();
    QSignalSpy sortie(&w, &MainWindow::deconnexion);
    boites.repondre_oui_non(false);
    test::enfant<QPushButton>(&w, "bouton_deconnexion")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::oui_non);
    EXPECT_EQ(b[0].texte, "La caisse de awa est encore ouverte : la clôturer maintenant ?");
    // The question defaults to Non, and answering Non still emits deconnexion once while the
    // session stays open.
    EXPECT_TRUE(b[0].non_par_defaut);
    EXPECT_EQ(sortie.count(), 1);
    EXPECT_TRUE(caisse::session_ouverte("awa"));

    MainWindow encore(awa);
    encore.show();
    boites.relever();
    QSignalSpy sortie2(&encore, &MainWindow::deconnexion);
    // This time Oui: the close dialog opens inside the window and deconnexion is held back until
    // the close is done.
    boites.repondre_oui_non(true);
    test::enfant<QPushButton>(&encore, "bouton_deconnexion")->click();
    auto* d = encore.findChild<CashCloseDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sortie2.count(), 0);
    auto* especes = test::enfant<QLineEdit>(d, "compte:Espèces");
    // Counting exactly 12 500 leaves no gap; the first Enter shows the figures, the second, with
    // Oui ready, closes.
    test::taper(especes, "12500");
    QTest::keyClick(especes, Qt::Key_Return);
    boites.repondre_oui_non(true);
    QTest::keyClick(especes, Qt::Key_Return);
    // The logout signal comes after the close, so the test waits up to 5 000 ms for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sortie2.count() == 1; }, 5000));
    EXPECT_FALSE(caisse::session_ouverte("awa"));

    // Closed: nothing more to remind.
    MainWindow apres(awa);
    apres.show();
    boites.relever();
    test::enfant<QPushButton>(&apres, "bouton_deconnexion")->click();
    EXPECT_TRUE(boites.relever().empty());
}

// Enter in the reason moves on: the refund is confirmed on its button only.
TEST_F(TiroirOuvert, EntreeDansLeMotifNeRembourseRien) {
    QWidget fenetre;
    // Return dialog for sale 1, the fixture's only sale; Up raises the quantity to return to 1.
    auto* d = new ReturnDialog(&fenetre, 1, awa);
    d->open();
    QTest::keyClick(test::enfant<QSpinBox>(d, "quantite_retour"), Qt::Key_Up);
    auto* motif = test::enfant<QLineEdit>(d, "entree_motif");
    motif->setFocus();
    test::taper(motif, "Ne charge pas");
    // Enter in the reason field only moves focus on: nothing is returned and the dialog stays
    // open.
    QTest::keyClick(motif, Qt::Key_Return);
    EXPECT_EQ(retours::etat_retours(1).lignes.at(0).deja_retourne, 0);
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->focusWidget(), motif);
    // Only the button records the return, bringing deja_retourne of the first line to 1.
    test::enfant<QPushButton>(d, "bouton_valider_retour")->click();
    EXPECT_EQ(retours::etat_retours(1).lignes.at(0).deja_retourne, 1);
}

// The payments tab shows the drawer's figure under its name, with its terms.
TEST_F(TiroirOuvert, OngletPaiementsEtRapportDuJourDonnentLesEspecesAttendues) {
    // At noon a 2 000 cash-out is recorded for bags, on top of the morning sale.
    horloge::fixer("2026-05-10T12:00:00");
    caisse::mouvement_caisse(session, "sortie", 2000, "Sacs", "awa");
    // 10 000 float + 5 000 received - 2 500 change + 0 in - 2 000 out - 0 refunds = 10 500, with
    // each term spelled out in the label.
    const QString attendu =
        "Espèces attendues en caisse : 10 500 FCFA (fond de caisse 10 000 + espèces reçues des "
        "clients 5 000 - monnaie rendue 2 500 + entrées de caisse 0 - sorties de caisse 2 000 - "
        "remboursements en espèces 0)";
    // The payments tab loaded for the day and the daily report must show the same label text.
    PaymentsTab onglet(nullptr);
    onglet.charger("jour");
    EXPECT_EQ(test::enfant<QLabel>(&onglet, "label_especes_caisse")->text(), attendu);
    QWidget fenetre;
    auto* jour = new DailyReportDialog(&fenetre);
    EXPECT_EQ(test::enfant<QLabel>(jour, "label_especes_caisse")->text(), attendu);
}

// The till's receipt prints off the window's thread: the window answers while `lp` runs,
// and a printer that keeps the job queued comes back to the strip in French.
TEST_F(TiroirOuvert, ImpressionSansAttendreEtImprimanteMuette) {
    // Background work runs asynchronously and the print-queue wait is cut to 0.3 for this test;
    // both are set back to true and 8 at the end.
    toolkit::TRAVAUX_SYNCHRONES = false;
    ticket::DELAI_FILE_S = 0.3;
    // lp blocks until this file exists, so the test can look at the window while printing is held.
    const auto feu = maison.chemin() / "feu";
    // An lp that waits for the test's signal, then queues a job that never leaves.
    std::ofstream(commandes.dossier() / "lp")
        << "#!/bin/sh\nwhile [ ! -e '" << feu.string()
        << "' ]; do /bin/sleep 0.05; done\necho 'request id is PDF-7 (1 file(s))'\n";
    // lpstat still lists PDF-7, so the job reads as stuck in the queue; xdg-open exits 3, so no
    // viewer shows the saved PDF.
    std::ofstream(commandes.dossier() / "lpstat") << "#!/bin/sh\necho 'PDF-7 awa 1024 mar.'\n";
    std::ofstream(commandes.dossier() / "xdg-open") << "#!/bin/sh\nexit 3\n";
    // The scripts must be executable for the commands to run them.
    for (const char* c : {"lp", "lpstat", "xdg-open"})
        std::filesystem::permissions(commandes.dossier() / c, std::filesystem::perms::owner_all);

    POSView vue(nullptr, awa);
    vue.show();
    // The reprint is queued on the window's event loop rather than called directly, so the test
    // keeps control.
    QMetaObject::invokeMethod(&vue, [&] { vue.reimprimer(); });
    // The window's loop runs on while lp waits.
    bool tourne = false;
    // If lp held the window's thread this timer could not fire within the 5 000 ms wait.
    QTimer::singleShot(50, &vue, [&] { tourne = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return tourne; }, 5000));
    // The print job is still pending while the loop runs.
    EXPECT_TRUE(toolkit::travaux_en_cours());
    // Creating the file releases lp, which then reports PDF-7 as queued.
    std::ofstream(feu) << "x";
    auto* bandeau = test::enfant<QLabel>(&vue, "message");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bandeau->text().isEmpty(); }, 10000));
    // The strip joins the sale number, the stuck printer with its job id, and the fallback to
    // exports/tickets since no viewer opened.
    EXPECT_EQ(bandeau->text(),
              "Vente #1 enregistrée, ticket non imprimé : Imprimante injoignable : l'imprimante "
              "ne répond pas, le document attend dans la file (PDF-7). Aucune visionneuse de PDF "
              "n'est installée : le ticket est enregistré dans exports/tickets.");
    EXPECT_TRUE(test::enfant<QPushButton>(&vue, "bouton_reessayer")->isVisible());
    // Waits for the background job to finish before the globals are put back.
    toolkit::attendre_travaux();
    toolkit::TRAVAUX_SYNCHRONES = true;
    ticket::DELAI_FILE_S = 8;
    boites.relever();
}

}  // namespace
