/*
 * Tests the sales history screen and the sale details dialog over three sales of one 2 500
 * product: cash by kofi on 9 May, Mobile Money by kofi on 10 May with a payment reference, and
 * cash by awa later on 10 May. Searches are driven by typing and Enter, and their results are read
 * back as sale ids from the history table. The cases cover finding by payment reference and by
 * customer, a bad date, a cashier held to their own sales of the day, and sending a receipt to a
 * number typed in a box.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "base/horloge.h"
#include "core/caisse.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/historique_view.h"
#include "ui/pos_view.h"

using namespace ui;

namespace {

class EcranVentes : public test::AvecBase {
protected:
    EcranVentes() {
        const auto coque =
            models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 50).first;
        // Each sale fixes the clock first, then reuses the seller's open session or opens one with
        // no float, so kofi's two sales share one session.
        auto vendre = [&](const char* quand, const char* vendeur, paiements::Paiement p) {
            horloge::fixer(quand);
            auto s = caisse::session_ouverte(vendeur);
            const auto session = s ? s->id : caisse::ouvrir_session(vendeur, 0);
            return paiements::finaliser_vente_payee({{coque, 1, 2500}}, {p}, vendeur, session).id;
        };
        espece = vendre("2026-05-09T10:00:00", "kofi", {"Espèces", 2500});
        mobile = vendre("2026-05-10T11:00:00", "kofi", {"Mobile Money", 2500, "MP.2605.A7F3K"});
        du_jour = vendre("2026-05-10T12:00:00", "awa", {"Espèces", 2500});
    }
    // Closes any sale details windows still open so none outlives the fixture.
    ~EcranVentes() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<SaleDetailsDialog*>(w))
                w->close();
    }

    // Sale ids of the rows in the history table.
    static std::vector<std::int64_t> lignes(HistoryView& v) {
        return test::ids(test::enfant<QTreeView>(&v, "table_historique"));
    }

    toolkit::boites::Automate boites;
    std::int64_t espece = 0, mobile = 0, du_jour = 0;
};

TEST_F(EcranVentes, UneReferenceMobileMoneyRetrouveLaVenteQuiSOuvreAuClavier) {
    HistoryView vue(nullptr, auth::Utilisateur{1, "admin", "admin", false});
    vue.show();
    auto* reference = test::enfant<QLineEdit>(&vue, "entree_reference_paiement");
    reference->setFocus();
    // Lower case and only the end of MP.2605.A7F3K still find the Mobile Money sale.
    test::taper(reference, QStringLiteral("a7f3k"));
    QTest::keyClick(reference, Qt::Key_Return);
    EXPECT_EQ(lignes(vue), std::vector<std::int64_t>{mobile});
    EXPECT_EQ(test::enfant<QLabel>(&vue, "label_nombre")->text(), "1 vente(s)");
    auto* table = test::enfant<QTreeView>(&vue, "table_historique");
    // A row gives id, date and time, seller, till name, payment method and amount.
    EXPECT_EQ(test::rangee(table, mobile),
              (QStringList{QString::number(mobile), "10/05/2026 11:00", "kofi", "Caisse 1",
                           "Mobile Money", "2 500 FCFA"}));

    table->setFocus();
    // Enter on the table opens the details of the current row's sale, and the dialog finds it.
    QTest::keyClick(table, Qt::Key_Return);
    auto* details = vue.findChild<SaleDetailsDialog*>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->sale_id(), mobile);
    EXPECT_TRUE(details->trouvee());

    // A date that does not exist is said, and the last results stay.
    auto* du = test::enfant<QLineEdit>(&vue, "entree_du");
    // 31 February does not exist: the error label names the start date and its format, the table
    // keeps its last results and no box opens.
    du->setText(QStringLiteral("31/02/2026"));
    QTest::keyClick(du, Qt::Key_Return);
    EXPECT_EQ(test::enfant<QLabel>(&vue, "label_erreur")->text(),
              "Date de début invalide : « 31/02/2026 » (JJ/MM/AAAA).");
    EXPECT_EQ(lignes(vue), std::vector<std::int64_t>{mobile});
    EXPECT_TRUE(boites.relever().empty());
}

// The customer's name as typed, accents and case aside, finds the sales made to them.
TEST_F(EcranVentes, LeNomDuClientRetrouveSesVentes) {
    const auth::Utilisateur admin{1, "admin", "admin", false};
    // The customer is Aïcha Koné with phone 07 08 09 10, and the sale made to them is on credit.
    const auto aicha = clients::creer_client({"Aïcha Koné", "07 08 09 10", 50000, ""}, admin);
    const auto cable = models::creer_produit("Câble", std::nullopt, "", "", 500, 1500, 10).first;
    horloge::fixer("2026-05-10T15:00:00");
    const auto a_credit =
        clients::detail::vendre_a_credit({{cable, 1, 1500}}, {{"Crédit client", 1500, {}}}, aicha,
                                         "kofi", std::nullopt, std::nullopt)
            .vente.id;
    HistoryView vue(nullptr, admin);
    vue.show();
    auto* client = test::enfant<QLineEdit>(&vue, "entree_client");
    client->setFocus();
    test::taper(client, QStringLiteral("AICHA"));
    // AICHA finds Aïcha, so case and accents are ignored; 0708 then matches the phone despite its
    // spaces, and an unknown name gives no rows.
    QTest::keyClick(client, Qt::Key_Return);
    EXPECT_EQ(lignes(vue), std::vector<std::int64_t>{a_credit});
    client->setText(QStringLiteral("0708"));  // the phone's digits
    QTest::keyClick(client, Qt::Key_Return);
    EXPECT_EQ(lignes(vue), std::vector<std::int64_t>{a_credit});
    client->setText(QStringLiteral("Moussa"));
    QTest::keyClick(client, Qt::Key_Return);
    EXPECT_TRUE(lignes(vue).empty());
    EXPECT_TRUE(boites.relever().empty());
}

TEST_F(EcranVentes, UnCaissierNeCherchePasHorsDeSesVentesDuJour) {
    // At 19:00 on 10 May a vendeur's history is locked to their own name and today's date, so the
    // search returns awa's sale only, not kofi's sale of the same day.
    horloge::fixer("2026-05-10T19:00:00");
    HistoryView vue(nullptr, auth::Utilisateur{2, "awa", "vendeur", false});
    vue.show();
    auto* caissier = test::enfant<QLineEdit>(&vue, "entree_caissier");
    EXPECT_FALSE(caissier->isEnabled());
    EXPECT_EQ(caissier->text(), "awa");
    EXPECT_EQ(test::enfant<QLineEdit>(&vue, "entree_du")->text(), "10/05/2026");
    vue.rechercher();
    EXPECT_EQ(lignes(vue), std::vector<std::int64_t>{du_jour});
}

TEST_F(EcranVentes, LeTicketPartParWhatsAppDansLeNavigateur) {
    test::FaussesCommandes commandes(maison.chemin() / "bin");
    commandes.commande("xdg-open");
    SaleDetailsDialog d(nullptr, mobile, auth::Utilisateur{1, "admin", "admin", false});
    // The number is typed into an input box answered in advance; xdg-open runs as background work,
    // hence the wait and the event processing before calls are counted.
    boites.repondre_saisie(QStringLiteral("+229 97 00 00 01"));
    test::enfant<QPushButton>(&d, "bouton_whatsapp")->click();
    toolkit::attendre_travaux();
    QCoreApplication::processEvents();
    const auto appels = commandes.appels("xdg-open");
    ASSERT_EQ(appels.size(), 1u);
    ASSERT_EQ(appels[0].size(), 1u);
    // One call with one argument, built from the number's digits alone, 22997000001, followed by a
    // text parameter.
    EXPECT_EQ(appels[0][0].rfind("https://wa.me/22997000001?text=", 0), 0u) << appels[0][0];
    auto vues = boites.relever();
    ASSERT_EQ(vues.size(), 1u);
    EXPECT_EQ(vues[0].genre, toolkit::boites::Genre::saisie);

    // A number that is none is said, and nothing opens.
    boites.repondre_saisie(QStringLiteral("mon numéro"));
    test::enfant<QPushButton>(&d, "bouton_whatsapp")->click();
    vues = boites.relever();
    ASSERT_EQ(vues.size(), 2u);
    EXPECT_EQ(vues[1].genre, toolkit::boites::Genre::erreur);
    EXPECT_EQ(commandes.appels("xdg-open").size(), 1u);
}

}  // namespace
