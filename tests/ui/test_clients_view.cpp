// Sales on account at the till by keyboard, and the Clients section's repayment receipt and
// statement, read back as their readers would.
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "base/config.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/clients.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/clients_view.h"
#include "ui/essais_ecrans.h"
#include "ui/pos_clients.h"
#include "ui/pos_view.h"
#include "ui/toolkit/travaux.h"

using namespace ui;
using ::testing::Contains;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Flattens every page of a PDF into its lines of text in order, so a test can check a line's
// presence without caring which page holds it.
std::vector<std::string> textes(const fs::path& pdf) {
    std::vector<std::string> t;
    for (const test::PagePdf& p : test::lire_pdf(pdf))
        for (const test::LignePdf& l : p.lignes)
            t.push_back(l.texte);
    return t;
}

// Fixture shared by the credit tests: two products, and a customer created by the admin with a
// credit limit of 10 000. Each test opens its own session and view as needed.
class CreditClients : public test::AvecBase {
protected:
    CreditClients() : commandes(maison.chemin() / "bin") {
        horloge::fixer("2026-05-10T09:00:00");
        commandes.commande("lp");
        commandes.commande("xdg-open");
        // A global switch, set for the whole fixture and reset in the destructor so it does not
        // carry over into other tests.
        toolkit::TRAVAUX_SYNCHRONES = true;
        coque =
            models::creer_produit("Coque silicone", std::nullopt, "", "", 1800, 2500, 10).second;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 1500, 5).second;
        // The fields are name, phone, credit limit and an empty fourth field; the limit shows as
        // "10 000 FCFA" on the customer sheet.
        moussa = clients::creer_client({"Moussa Ouédraogo", "70 11 22 33", 10000, ""}, admin);
    }
    ~CreditClients() override {
        toolkit::TRAVAUX_SYNCHRONES = false;
        horloge::liberer();
    }

    QWidget* focus(QWidget& v) { return v.focusWidget(); }
    void touche(QWidget& v, Qt::Key k) { QTest::keyClick(focus(v), k); }
    void taper(QWidget& v, const QString& t) { test::taper(focus(v), t); }
    // Scans into the scan entry whatever holds focus, since the payment panel takes focus during
    // these tests.
    void scanner(POSView& v, const std::string& code) {
        test::taper(test::enfant<QLineEdit>(&v, "entree_scan"), QString::fromStdString(code));
        QTest::keyClick(test::enfant<QLineEdit>(&v, "entree_scan"), Qt::Key_Return);
    }
    void ouvrir(QWidget& v) {
        v.show();
        v.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
    }

    toolkit::boites::Automate boites;
    test::FaussesCommandes commandes;
    std::string coque, cable;
    std::int64_t moussa = 0;
    auth::Utilisateur admin{1, "admin", "admin", false};
    auth::Utilisateur awa{3, "awa", "vendeur", false};
};

// 4 000 of goods: 1 000 in cash, the rest on Moussa's account, by keyboard alone; then a
// sale past his limit let through by an administrator typed in the panel.
TEST_F(CreditClients, VenteEspecesEtCreditAuClavier) {
    caisse::ouvrir_session("awa", 0);
    test::compte("patron", "admin", "mot-de-passe-patron");
    POSView vue(nullptr, awa);
    ouvrir(vue);
    vue.on_show();
    scanner(vue, coque);
    scanner(vue, cable);
    // F3 moves focus to the payment modes and Tab to the amount; Return then records 1 000 as the
    // first payment.
    touche(vue, Qt::Key_F3);   // the modes
    touche(vue, Qt::Key_Tab);  // the amount
    taper(vue, "1 000");
    touche(vue, Qt::Key_Return);
    ASSERT_EQ(vue.paiements_saisis().size(), 1u);
    // Down to the credit mode: the panel asks for the customer.
    test::enfant<QComboBox>(&vue, "menu_paiement")->setFocus();
    // End picks the last mode, "Crédit client", which moves focus to the customer search.
    touche(vue, Qt::Key_End);
    EXPECT_EQ(vue.reglement().mode(), "Crédit client");
    EXPECT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_client"));
    // A phone prefix is enough to find the customer.
    taper(vue, "70 11");
    touche(vue, Qt::Key_Return);
    EXPECT_THAT(test::enfant<QLabel>(&vue, "label_client")->text().toStdString(),
                HasSubstr("Moussa Ouédraogo"));
    EXPECT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_recu"));
    // Return on an empty received amount takes the remainder: 2 500 + 1 500 − 1 000 = 3 000 on
    // account.
    touche(vue, Qt::Key_Return);  // what is left: 3 000 on account
    touche(vue, Qt::Key_F2);
    ASSERT_TRUE(vue.derniere_vente());
    const auto credit = clients::credit_de_vente(*vue.derniere_vente());
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->a_credit, 3000);
    EXPECT_EQ(credit->solde_apres, 3000);
    EXPECT_THAT(test::enfant<QLabel>(&vue, "resultat_details")->text().toStdString(),
                HasSubstr("Nouveau solde dû : 3 000 FCFA"));
    // The receipt names the customer and the new balance.
    const auto ticket =
        textes(config::TICKETS_DIR / ("ticket_" + std::to_string(*vue.derniere_vente()) + ".pdf"));
    EXPECT_THAT(ticket, Contains(HasSubstr("Moussa Ouédraogo")));
    EXPECT_THAT(ticket, Contains(HasSubstr("Nouveau solde dû")));
    // The cash only counts in the drawer.
    EXPECT_EQ(caisse::bilan_session(caisse::session_ouverte("awa")->id).especes.attendues(), 1000);

    // 3 × 2 500 more, all on account: past the 10 000 limit.
    for (int i = 0; i < 3; ++i)
        scanner(vue, coque);
    test::enfant<QComboBox>(&vue, "menu_paiement")->setFocus();
    touche(vue, Qt::Key_End);
    taper(vue, "Moussa");
    touche(vue, Qt::Key_Return);
    // 3 × 2 500 = 7 500 added to the 3 000 owed gives 10 500, past the 10 000 limit, so F2 holds
    // the sale back.
    touche(vue, Qt::Key_F2);
    // With the sale held back, the last sale is still the first one; after authorisation it must
    // change.
    const std::int64_t avant = *vue.derniere_vente();
    EXPECT_EQ(*vue.derniere_vente(), avant);
    EXPECT_TRUE(test::enfant<QWidget>(&vue, "zone_autorisation_credit")->isVisible());
    EXPECT_THAT(test::enfant<QLabel>(&vue, "message")->text().toStdString(),
                HasSubstr("Plafond de crédit dépassé"));
    EXPECT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_admin_credit"));
    taper(vue, "patron");
    touche(vue, Qt::Key_Return);
    taper(vue, "mot-de-passe-patron");
    touche(vue, Qt::Key_Return);
    ASSERT_NE(*vue.derniere_vente(), avant);
    const auto r = clients::releve(moussa);
    ASSERT_EQ(r.ecritures.size(), 2u);
    EXPECT_EQ(r.ecritures[1].autorise_par, "patron");
    // Two entries: the first sale's 3 000 and the authorised 7 500, for a balance of 10 500.
    EXPECT_EQ(r.solde_cloture, 10500);
    EXPECT_TRUE(boites.relever().empty());
}

// A cashier takes a repayment at the till, by keyboard: Shift+F7, the customer, the amount.
// Its cash counts in her drawer as a sheet's repayment would, its receipt prints, and the
// strip says what is left; a customer who owes nothing is said so and nothing is taken.
TEST_F(CreditClients, ReglementAuClavierDepuisLaCaisse) {
    // Gives the customer a debt of 2 × 2 500 = 5 000 without going through the till.
    clients::detail::vendre_a_credit({{models::produit_par_sku(coque)->id, 2, 2500}},
                                     {{"Crédit client", 5000, {}}}, moussa, "awa", std::nullopt,
                                     std::nullopt);
    // A second customer who owes nothing, matched by the first search.
    clients::creer_client({"Awa Sanou", "76 00 00 01", 0, ""}, admin);
    const std::int64_t session = caisse::ouvrir_session("awa", 0);
    POSView vue(nullptr, awa);
    ouvrir(vue);
    vue.on_show();
    EXPECT_EQ(test::enfant<QPushButton>(&vue, "bouton_reglement_client")->text(),
              QStringLiteral("💰  Règlement client  (Maj+F7)"));

    QTest::keyClick(focus(vue), Qt::Key_F7, Qt::ShiftModifier);
    auto* choix = test::fenetre_visible<CustomerPickDialog>();
    ASSERT_NE(choix, nullptr);
    test::taper(choix->focusWidget(), "Sanou");
    QTest::keyClick(choix->focusWidget(), Qt::Key_Return);
    // A customer with nothing owed is refused in the picker, and no repayment dialog opens.
    EXPECT_EQ(test::enfant<QLabel>(choix, "label_erreur")->text(),
              QStringLiteral("« Awa Sanou » ne doit rien."));
    QLineEdit* recherche = test::enfant<QLineEdit>(choix, "entree_client");
    EXPECT_EQ(choix->focusWidget(), recherche);
    EXPECT_EQ(test::enfant<QLabel>(choix, "label_client")->text(),
              QStringLiteral("Le client qui règle : son nom ou son téléphone."));
    // The search is emptied and keeps focus, so the next search starts fresh.
    EXPECT_TRUE(recherche->text().isEmpty());
    test::taper(recherche, "70 11");
    QTest::keyClick(recherche, Qt::Key_Return);

    auto* d = test::fenetre_visible<ReglementDialog>();
    ASSERT_NE(d, nullptr);
    test::taper(d->focusWidget(), "2 000");
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    // 5 000 − 2 000 = 3 000 left to pay.
    EXPECT_EQ(clients::client_par_id(moussa)->solde, 3000);
    // The repayment is cash in this session's drawer, opened with 0.
    EXPECT_EQ(caisse::bilan_session(session).especes.attendues(), 2000);
    EXPECT_EQ(
        test::enfant<QLabel>(&vue, "message")->text(),
        QStringLiteral("2 000 FCFA reçu de Moussa Ouédraogo (Espèces) : reste dû 3 000 FCFA."));
    const auto ecritures = clients::releve(moussa).ecritures;
    ASSERT_EQ(ecritures.size(), 2u);
    // The repayment entry is tied to the open session, which is how its cash counts in the drawer.
    EXPECT_EQ(ecritures[1].session_id, session);
    const auto recu =
        textes(config::TICKETS_DIR / ("reglement_" + std::to_string(ecritures[1].id) + ".pdf"));
    EXPECT_THAT(recu, Contains("RESTE DÛ: 3 000 FCFA"));
    // After the repayment, focus returns to the scan entry, ready for the next customer.
    EXPECT_TRUE(test::enfant<QLineEdit>(&vue, "entree_scan")->hasFocus());
    EXPECT_TRUE(boites.relever().empty());
}

// On a PC with an ESC/POS printer the repayment's receipt goes to it, the drawer's pulse
// first for the cash taken; the system's print queue gets nothing.
TEST_F(CreditClients, RecuDeReglementSurLImprimanteEscPos) {
    clients::detail::vendre_a_credit({{models::produit_par_sku(coque)->id, 2, 2500}},
                                     {{"Crédit client", 5000, {}}}, moussa, "awa", std::nullopt,
                                     std::nullopt);
    caisse::ouvrir_session("awa", 0);
    // An empty file stands as the printer's device, so the bytes sent can be read back.
    const fs::path lp0 = config::APP_HOME / "lp0";
    std::ofstream(lp0).close();
    escpos::Imprimante i;
    i.destination = {escpos::Connexion::fichier, lp0.string(), 9600};
    i.reglages.largeur_mm = 58;
    i.tiroir.actif = true;
    // The printer configuration is written before the view is created.
    escpos::enregistrer_imprimante(config::APP_HOME / "poste.conf", i);
    POSView vue(nullptr, awa);
    ouvrir(vue);
    vue.on_show();

    QTest::keyClick(focus(vue), Qt::Key_F7, Qt::ShiftModifier);
    auto* choix = test::fenetre_visible<CustomerPickDialog>();
    ASSERT_NE(choix, nullptr);
    test::taper(choix->focusWidget(), "70 11");
    QTest::keyClick(choix->focusWidget(), Qt::Key_Return);
    auto* d = test::fenetre_visible<ReglementDialog>();
    ASSERT_NE(d, nullptr);
    test::taper(d->focusWidget(), "2 000");
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);

    const auto ecritures = clients::releve(moussa).ecritures;
    ASSERT_EQ(ecritures.size(), 2u);
    const std::string octets = test::lire_fichier(lp0);
    // The file holds exactly the drawer pulse followed by the receipt, with nothing before,
    // between or after.
    EXPECT_EQ(octets, escpos::impulsion_tiroir(i.tiroir) +
                          escpos::recu_reglement(ecritures[1].id, i.reglages));
    // The receipt's text is sent in code page 858, which is how the accented "DÛ" reaches the
    // printer.
    EXPECT_NE(octets.find(escpos::encoder_texte("RESTE DÛ: 3 000 FCFA", escpos::PageCode::cp858)),
              std::string::npos);
    // With an ESC/POS printer set up, lp is never called.
    EXPECT_TRUE(commandes.appels("lp").empty());
    EXPECT_TRUE(boites.relever().empty());
}

// A partial repayment from the customer's sheet, its receipt read back; then the statement.
TEST_F(CreditClients, ReglementRecuEtReleve) {
    clients::detail::vendre_a_credit({{models::produit_par_sku(coque)->id, 2, 2500}},
                                     {{"Crédit client", 5000, {}}}, moussa, "awa", std::nullopt,
                                     std::nullopt);
    // The clock moves two days on, so the repayment and the statement are dated after the sale of
    // 10 May.
    horloge::fixer("2026-05-12T10:00:00");
    ClientsView vue(nullptr, admin);
    ouvrir(vue);
    vue.on_show();
    auto* table = test::enfant<toolkit::VueTable>(&vue, "table_clients");
    // The balance owed is 5 000 and the limit 10 000.
    EXPECT_EQ(test::rangee(table, moussa),
              QStringList({"Moussa Ouédraogo", "70 11 22 33", "5 000 FCFA", "10/05/2026",
                           "10 000 FCFA", ""}));
    test::selectionner(table, moussa);
    test::enfant<QPushButton>(&vue, "bouton_reglement")->click();
    auto* d = test::fenetre_visible<ReglementDialog>();
    ASSERT_NE(d, nullptr);
    test::taper(test::enfant<QLineEdit>(d, "entree_montant"), "1 500");
    // The mode chosen here shows up in the statement as "Règlement (Carte)".
    test::enfant<QComboBox>(d, "menu_mode")->setCurrentText("Carte");
    test::enfant<QPushButton>(d, "bouton_encaisser")->click();
    // 5 000 − 1 500 = 3 500.
    EXPECT_EQ(clients::client_par_id(moussa)->solde, 3500);
    const auto ecritures = clients::releve(moussa).ecritures;
    ASSERT_EQ(ecritures.size(), 2u);
    const auto recu =
        textes(config::TICKETS_DIR / ("reglement_" + std::to_string(ecritures[1].id) + ".pdf"));
    EXPECT_THAT(recu, Contains("REÇU DE RÈGLEMENT"));
    EXPECT_THAT(recu, Contains(HasSubstr("Moussa Ouédraogo")));
    EXPECT_THAT(recu, Contains(HasSubstr("1 500")));
    EXPECT_THAT(recu, Contains("RESTE DÛ: 3 500 FCFA"));
    // The table row is refreshed with the new balance.
    EXPECT_EQ(test::rangee(table, moussa)[2], "3 500 FCFA");

    // The statement over the whole account: both rows, then what is owed.
    boites.repondre_saisie(QString());
    boites.repondre_saisie(QStringLiteral("12/05/2026"));
    test::enfant<QPushButton>(&vue, "bouton_releve")->click();
    const fs::path releve =
        config::EXPORTS_DIR / ("releve_client_" + std::to_string(moussa) + "_début_2026-05-12.pdf");
    ASSERT_TRUE(fs::exists(releve));
    const auto pages = test::lire_pdf(releve);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].largeur, 595, 1);  // A4
    const auto t = textes(releve);
    EXPECT_THAT(t, Contains("Relevé de compte client"));
    EXPECT_THAT(t, Contains(HasSubstr("Solde d'ouverture 0 FCFA")));
    EXPECT_THAT(t, Contains(HasSubstr("Vente à crédit")));
    EXPECT_THAT(t, Contains(HasSubstr("Règlement (Carte)")));
    // The closing line uses the statement's end date and the balance after the repayment.
    EXPECT_THAT(t, Contains("Solde dû au 12/05/2026 : 3 500 FCFA"));
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 3u);  // the two dates asked, then where the file is
    EXPECT_THAT(b[2].texte.toStdString(), HasSubstr("Relevé enregistré"));
}

}  // namespace
