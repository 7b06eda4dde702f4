#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/config.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/paiements.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/caisse_dialogs.h"
#include "ui/essais_ecrans.h"
#include "ui/pos_view.h"

using namespace ui;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Genre = toolkit::boites::Genre;
namespace fs = std::filesystem;

namespace {

// The till's payments panel and the cash drawer, driven by keyboard as a cashier would.
class Encaissement : public test::AvecBase {
protected:
    Encaissement() : commandes(maison.chemin() / "bin") {
        horloge::fixer("2026-05-10T09:00:00");
        commandes.commande("lp");
        commandes.commande("xdg-open");
        coque =
            models::creer_produit("Coque silicone", std::nullopt, "", "", 1800, 2500, 10).second;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 1500, 5).second;
    }
    ~Encaissement() override { horloge::liberer(); }

    // The till of a cashier, shown and active (F2 acts in the active window).
    void ouvrir(POSView& v) {
        v.show();
        v.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
        v.on_show();
    }
    void scanner(POSView& v, const std::string& code) {
        auto* scan = test::enfant<QLineEdit>(&v, "entree_scan");
        test::taper(scan, QString::fromStdString(code));
        QTest::keyClick(scan, Qt::Key_Return);
    }
    QWidget* focus(POSView& v) { return v.focusWidget(); }
    QString texte(QWidget* racine, const char* nom) {
        return test::enfant<QLabel>(racine, nom)->text();
    }
    std::string message(POSView& v) {
        return test::enfant<QWidget>(&v, "bandeau")->isVisible()
                   ? (texte(&v, "message_titre") + " | " + texte(&v, "message")).toStdString()
                   : "";
    }
    // Keys sent to whatever has the focus, as a keyboard does.
    void touche(POSView& v, Qt::Key k) { QTest::keyClick(focus(v), k); }
    void taper(POSView& v, const QString& t) { test::taper(focus(v), t); }

    toolkit::boites::Automate boites;
    test::FaussesCommandes commandes;
    std::string coque, cable;
    auth::Utilisateur awa{3, "awa", "vendeur", false};
};

class EncaissementOuvert : public Encaissement {
protected:
    EncaissementOuvert() {
        session = caisse::ouvrir_session("awa", 10000);
        ouvrir(vue);
    }
    std::int64_t session = 0;
    POSView vue{nullptr, awa};
};

TEST_F(EncaissementOuvert, UneToucheVendEnEspecesCommeAvant) {
    scanner(vue, coque);
    QTest::keyClick(test::enfant<QLineEdit>(&vue, "entree_scan"), Qt::Key_F2);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);  // no float asked: the drawer is open
    ASSERT_TRUE(vue.derniere_vente());
    const std::int64_t id = *vue.derniere_vente();
    EXPECT_EQ(b[0].texte,
              QString("Vente #%1 validée.\nTotal : 2 500 FCFA\nPaiement : Espèces").arg(id));
    paiements::PaiementsVente p = paiements::paiements_vente(id);
    ASSERT_EQ(p.paiements.size(), 1u);
    EXPECT_EQ(p.paiements[0].mode, "Espèces");
    EXPECT_EQ(p.paiements[0].montant, 2500);
    EXPECT_EQ(p.monnaie_rendue, 0);
    EXPECT_EQ(caisse::bilan_session(session).nb_ventes, 1);
}

TEST_F(EncaissementOuvert, PaiementFractionneAuClavierSeulement) {
    scanner(vue, coque);
    scanner(vue, cable);  // 4 000 FCFA
    auto* menu = test::enfant<QComboBox>(&vue, "menu_paiement");
    auto* reference = test::enfant<QLineEdit>(&vue, "entree_reference");
    ASSERT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_scan"));
    touche(vue, Qt::Key_F3);  // from the scan straight to the modes
    ASSERT_EQ(focus(vue), menu);
    touche(vue, Qt::Key_Down);
    ASSERT_EQ(menu->currentText(), "Mobile Money");
    EXPECT_TRUE(reference->isVisible());

    // Enter without the reference: refused, the cursor goes to the reference.
    touche(vue, Qt::Key_Tab);
    ASSERT_EQ(focus(vue), reference);
    touche(vue, Qt::Key_Tab);
    taper(vue, "3000");
    touche(vue, Qt::Key_Return);
    EXPECT_EQ(message(vue),
              "Paiement | La référence de transaction est obligatoire pour « Mobile Money ».");
    EXPECT_TRUE(vue.paiements_saisis().empty());
    ASSERT_EQ(focus(vue), reference);
    taper(vue, "7F3K");
    touche(vue, Qt::Key_Return);  // Enter in the reference adds too
    ASSERT_EQ(vue.paiements_saisis().size(), 1u);
    EXPECT_EQ(texte(&vue, "label_reste"), "Reste à payer : 1 000 FCFA");
    ASSERT_EQ(focus(vue), menu);  // ready for the next mode

    // A card payment, taken back with Delete.
    touche(vue, Qt::Key_Down);
    ASSERT_EQ(menu->currentText(), "Carte");
    touche(vue, Qt::Key_Tab);
    taper(vue, "500");
    touche(vue, Qt::Key_Return);
    auto* liste = test::enfant<QListWidget>(&vue, "liste_paiements");
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(1)->text(), "Carte : 500 FCFA");
    liste->setFocus();
    liste->setCurrentRow(1);
    touche(vue, Qt::Key_Delete);
    ASSERT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->item(0)->text(), "Mobile Money (réf. 7F3K) : 3 000 FCFA");

    // Cash beyond what is left: the change, live.
    menu->setFocus();
    touche(vue, Qt::Key_Up);
    touche(vue, Qt::Key_Up);
    ASSERT_EQ(menu->currentText(), "Espèces");
    touche(vue, Qt::Key_Tab);
    ASSERT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_recu"));
    taper(vue, "2000");
    EXPECT_EQ(texte(&vue, "label_monnaie"), "Monnaie : 1 000 FCFA");
    touche(vue, Qt::Key_F2);  // the typed cash is taken with the sale

    ASSERT_TRUE(vue.derniere_vente());
    const std::int64_t id = *vue.derniere_vente();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    const QString paye = QStringLiteral("Mobile Money (réf. 7F3K) 3 000 FCFA, Espèces 1 000 FCFA");
    EXPECT_EQ(b[0].texte, QString("Vente #%1 validée.\nTotal : 4 000 FCFA\nPaiement : %2\n"
                                  "Monnaie à rendre : 1 000 FCFA")
                              .arg(id)
                              .arg(paye));
    EXPECT_EQ(sales::detail_vente(id).vente->mode_paiement, "Mixte");
    paiements::PaiementsVente p = paiements::paiements_vente(id);
    ASSERT_EQ(p.paiements.size(), 2u);
    EXPECT_EQ(p.paiements[0].mode, "Mobile Money");
    EXPECT_EQ(p.paiements[0].montant, 3000);
    EXPECT_EQ(p.paiements[0].reference, "7F3K");
    EXPECT_EQ(p.paiements[1].mode, "Espèces");
    EXPECT_EQ(p.paiements[1].montant, 1000);
    EXPECT_EQ(p.montant_recu, 2000);
    EXPECT_EQ(p.monnaie_rendue, 1000);
    // The panel is empty for the next customer; the receipt carries the payments.
    EXPECT_TRUE(vue.paiements_saisis().empty());
    EXPECT_EQ(liste->count(), 0);
    std::vector<std::string> lignes;
    for (const auto& page :
         test::lire_pdf(config::TICKETS_DIR / ("ticket_" + std::to_string(id) + ".pdf")))
        for (const auto& l : page.lignes)
            lignes.push_back(l.texte);
    EXPECT_THAT(lignes, ::testing::IsSupersetOf({"Mobile Money (réf. 7F3K) 3 000", "Espèces 1 000",
                                                 "Reçu 2 000", "Monnaie 1 000"}));
    // Its details, from the scanned receipt, say how it was paid.
    scanner(vue, "VENTE-" + std::to_string(id));
    auto* details = vue.findChild<SaleDetailsDialog*>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->findChildren<QLabel*>("infos").at(2)->text(), "Paiement : " + paye);
    details->close();
}

TEST_F(EncaissementOuvert, ReferenceVideRefuseeAuMomentDeVendre) {
    scanner(vue, coque);
    test::enfant<QComboBox>(&vue, "menu_paiement")->setCurrentText("Virement");
    test::enfant<QLineEdit>(&vue, "entree_reference")->setText("   ");
    vue.valider();
    EXPECT_EQ(message(vue),
              "Paiement | La référence de transaction est obligatoire pour « Virement ».");
    EXPECT_TRUE(boites.relever().empty());  // never a box for a refused sale
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_EQ(vue.contenu().articles(), 1);

    // A reference typed for one mode is not carried over to a mode that asks for none.
    test::enfant<QLineEdit>(&vue, "entree_reference")->setText("VIR-9");
    test::enfant<QComboBox>(&vue, "menu_paiement")->setCurrentText("Carte");
    vue.valider();
    ASSERT_TRUE(vue.derniere_vente());
    auto p = paiements::paiements_vente(*vue.derniere_vente());
    ASSERT_EQ(p.paiements.size(), 1u);
    EXPECT_EQ(p.paiements[0].mode, "Carte");
    EXPECT_FALSE(p.paiements[0].reference);
}

TEST_F(EncaissementOuvert, UnPaiementQuiNeTientPlusEstRetireQuandLePanierBaisse) {
    scanner(vue, coque);
    scanner(vue, cable);
    auto* menu = test::enfant<QComboBox>(&vue, "menu_paiement");
    menu->setCurrentText("Carte");
    test::enfant<QLineEdit>(&vue, "entree_recu")->setText("4000");
    vue.ajouter_paiement();
    ASSERT_EQ(vue.paiements_saisis().size(), 1u);
    // The cable taken out: 4 000 by card no longer fits 2 500.
    test::selectionner(test::enfant<QAbstractItemView>(&vue, "table_panier"),
                       models::chercher_code(cable)->produit.id);
    vue.retirer_ligne();
    EXPECT_TRUE(vue.paiements_saisis().empty());
    EXPECT_THAT(message(vue), ::testing::StartsWith("Paiement retiré | Carte : 4 000 FCFA — "));

    // A mode switched off in the settings meanwhile: its payment goes, and F2 stops there
    // so that the cashier reads why.
    menu->setCurrentText("Mobile Money");
    test::enfant<QLineEdit>(&vue, "entree_reference")->setText("MM-7");
    vue.ajouter_paiement();
    ASSERT_EQ(vue.paiements_saisis().size(), 1u);
    menu->setCurrentText("Espèces");
    for (const auto& m : paiements::lister_modes())
        if (m.nom == "Mobile Money")
            paiements::activer_mode(m.id, false);
    vue.valider();
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_THAT(message(vue), ::testing::StartsWith("Paiement retiré | Mobile Money (réf. MM-7)"));
    EXPECT_EQ(menu->findText("Mobile Money"), -1);
    vue.valider();  // now the whole total in cash
    ASSERT_TRUE(vue.derniere_vente());
    EXPECT_EQ(sales::detail_vente(*vue.derniere_vente()).vente->mode_paiement, "Espèces");
    boites.relever();

    // The chosen mode itself switched off: F2 sells in no other mode.
    scanner(vue, coque);
    menu->setCurrentText("Carte");
    for (const auto& m : paiements::lister_modes())
        if (m.nom == "Carte")
            paiements::activer_mode(m.id, false);
    const auto avant = vue.derniere_vente();
    vue.valider();
    EXPECT_EQ(vue.derniere_vente(), avant);
    EXPECT_EQ(message(vue),
              "Paiement | Le mode « Carte » n'est plus proposé : choisissez-en un autre.");
    EXPECT_TRUE(boites.relever().empty());
}

TEST_F(Encaissement, FondDeCaisseDemandeUneSeuleFois) {
    POSView vue{nullptr, awa};
    ouvrir(vue);
    // Cash put in before the first sale opens the drawer first: Escape, no dialog.
    boites.repondre_saisie(std::nullopt);
    vue.mouvement_caisse();
    EXPECT_EQ(boites.relever().size(), 1u);
    EXPECT_EQ(vue.findChild<CashMovementDialog*>(), nullptr);
    scanner(vue, coque);
    // Escape on the float: no sale, the cart stays, no drawer opened.
    boites.repondre_saisie(std::nullopt);
    vue.valider();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::saisie);
    EXPECT_EQ(b[0].titre, "Ouverture de la caisse");
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_EQ(vue.contenu().articles(), 1);
    EXPECT_FALSE(caisse::session_ouverte("awa"));

    // A bad float is asked again with the reason; 0 would do, 5 000 here.
    boites.repondre_saisie("beaucoup");
    boites.repondre_saisie("5 000");
    vue.valider();
    b = boites.relever();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_THAT(b[1].texte.toStdString(), HasSubstr("Fond de caisse : montant invalide."));
    EXPECT_EQ(b[2].titre, "Vente enregistrée");
    auto s = caisse::session_ouverte("awa");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fond_initial, 5000);

    scanner(vue, cable);
    vue.valider();
    b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Vente enregistrée");
    EXPECT_EQ(caisse::bilan_session(s->id).nb_ventes, 2);

    // Another cashier's drawer opened with Enter alone holds nothing to start with.
    POSView autre{nullptr, {4, "moussa", "vendeur", false}};
    ouvrir(autre);
    scanner(autre, coque);
    boites.repondre_saisie("  ");
    autre.valider();
    b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].titre, "Vente enregistrée");
    auto vide = caisse::session_ouverte("moussa");
    ASSERT_TRUE(vide);
    EXPECT_EQ(vide->fond_initial, 0);

    // The next morning the drawer was not counted: no sale until it is, never closed
    // behind the cashier's back.
    horloge::fixer("2026-05-11T08:30:00");
    scanner(vue, coque);
    vue.valider();
    EXPECT_TRUE(boites.relever().empty());
    EXPECT_EQ(message(vue),
              "Caisse | La caisse ouverte le 10/05/2026 09:00 n'est pas clôturée : comptez-la avec "
              "« Clôturer la caisse » (F8) avant de continuer.");
    EXPECT_EQ(caisse::bilan_session(s->id).nb_ventes, 2);
    EXPECT_TRUE(caisse::session_par_id(s->id)->ouverte());
}

TEST_F(EncaissementOuvert, SortieDeCaisseAvecSonMotif) {
    QTest::keyClick(test::enfant<QLineEdit>(&vue, "entree_scan"), Qt::Key_F6);
    auto* d = vue.findChild<CashMovementDialog*>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(test::enfant<QComboBox>(d, "menu_type")->currentText(), "Sortie");
    test::taper(test::enfant<QLineEdit>(d, "entree_montant"), "4 000");
    QTest::keyClick(test::enfant<QLineEdit>(d, "entree_montant"), Qt::Key_Return);
    // The reason is required: said in the dialog, which stays.
    EXPECT_EQ(texte(d, "label_erreur"), "Indiquez le motif de l'entrée ou de la sortie de caisse.");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(caisse::bilan_session(session).mouvements.empty());
    auto* motif = test::enfant<QLineEdit>(d, "entree_motif");
    test::taper(motif, "Achat de sacs");
    QTest::keyClick(motif, Qt::Key_Return);

    auto m = caisse::bilan_session(session).mouvements;
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, "sortie");
    EXPECT_EQ(m[0].montant, 4000);
    EXPECT_EQ(m[0].motif, "Achat de sacs");
    EXPECT_EQ(m[0].vendeur, "awa");
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].texte, "Sortie de 4 000 FCFA enregistrée.");
}

TEST_F(EncaissementOuvert, ClotureAvecUnEcartEtSonRapport) {
    caisse::choisir_comptage_aveugle(false);  // the differences live as the count is typed
    scanner(vue, coque);
    vue.valider();  // 2 500 in cash
    scanner(vue, cable);
    test::enfant<QComboBox>(&vue, "menu_paiement")->setCurrentText("Mobile Money");
    test::enfant<QLineEdit>(&vue, "entree_reference")->setText("MM-1");
    vue.valider();  // 1 500 by mobile money
    boites.relever();

    QTest::keyClick(test::enfant<QLineEdit>(&vue, "entree_scan"), Qt::Key_F8);
    auto* d = vue.findChild<CashCloseDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(texte(d, "attendu:Espèces"), "12 500 FCFA");  // the float and the cash sale
    EXPECT_EQ(texte(d, "attendu:Mobile Money"), "1 500 FCFA");
    EXPECT_EQ(d->focusWidget(), test::enfant<QLineEdit>(d, "compte:Espèces"));

    // The cash is required.
    test::enfant<QPushButton>(d, "bouton_cloturer")->click();
    EXPECT_EQ(texte(d, "label_erreur"), "Comptez les espèces du tiroir avant de clôturer.");
    EXPECT_TRUE(boites.relever().empty());

    // Differences live as the cashier types.
    struct Cas {
        const char* mode;
        QString compte;
        const char* ecart;
        const char* role;
    };
    for (const Cas& c :
         {Cas{"Espèces", "12000", "-500 FCFA", "danger"},
          Cas{"Mobile Money", "2 000", "+500 FCFA", "alerte"},
          Cas{"Mobile Money", "1500", "0 FCFA", "succes"},
          Cas{"Carte", "x", "Montant invalide", "alerte"}, Cas{"Carte", "", "—", "discret"}}) {
        auto* e = test::enfant<QLineEdit>(d, ("compte:" + std::string(c.mode)).c_str());
        e->clear();
        test::taper(e, c.compte);
        auto* ecart = test::enfant<QLabel>(d, ("ecart:" + std::string(c.mode)).c_str());
        EXPECT_EQ(ecart->text(), QString::fromUtf8(c.ecart)) << c.mode << c.compte.toStdString();
        EXPECT_EQ(ecart->property("role").toString(), c.role);
    }
    EXPECT_EQ(texte(d, "label_ecart_total"), "Écart total : -500 FCFA");

    boites.repondre_oui_non(true);
    QTest::keyClick(test::enfant<QLineEdit>(d, "compte:Espèces"), Qt::Key_Return);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].genre, Genre::oui_non);
    EXPECT_THAT(b[0].texte.toStdString(), HasSubstr("Écart total : -500 FCFA."));
    EXPECT_EQ(b[1].titre, "Caisse clôturée");
    const fs::path a4 =
        config::EXPORTS_DIR / ("cloture_caisse_" + std::to_string(session) + ".pdf");
    const fs::path rouleau =
        config::TICKETS_DIR / ("cloture_caisse_" + std::to_string(session) + "_ticket.pdf");
    EXPECT_EQ(b[1].texte, QString("Caisse clôturée.\nÉcart total : -500 FCFA\nRapport A4 : %1\n"
                                  "Rapport ticket : %2 (imprimé)")
                              .arg(QString::fromStdString(a4.string()),
                                   QString::fromStdString(rouleau.string())));
    EXPECT_THAT(commandes.appels("lp"), ::testing::Contains(ElementsAre(rouleau.string())));

    auto bilan = caisse::bilan_session(session);
    EXPECT_FALSE(bilan.session.ouverte());
    EXPECT_EQ(bilan.session.cloture_par, "awa");
    EXPECT_EQ(bilan.ecart_total, -500);

    std::vector<std::string> lignes;
    auto pages = test::lire_pdf(a4);
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].largeur, 595.28, 0.01);
    for (const auto& page : pages)
        for (const auto& l : page.lignes)
            lignes.push_back(l.texte);
    EXPECT_THAT(lignes, ::testing::IsSupersetOf({"Espèces 12 500 FCFA 12 000 FCFA -500 FCFA",
                                                 "Mobile Money 1 500 FCFA 1 500 FCFA 0 FCFA",
                                                 "Écart total -500 FCFA"}));

    // Closed: the next sale asks a new float.
    scanner(vue, coque);
    test::enfant<QComboBox>(&vue, "menu_paiement")->setCurrentText("Espèces");
    vue.valider();
    b = boites.relever();
    ASSERT_FALSE(b.empty()) << message(vue);
    EXPECT_EQ(b[0].titre, "Ouverture de la caisse");
}

}  // namespace
