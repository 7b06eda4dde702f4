#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cctype>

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

// The till with a keyboard whose keys are timed: a scanner sends a code 5 ms a key, a
// person types 150 ms a key or slower.
class CaisseAuLecteur : public EncaissementOuvert {
protected:
    CaisseAuLecteur() : m_horloge(ui::horloge_touches()) {
        ui::horloge_touches() = [this] { return instant += pas; };
    }
    ~CaisseAuLecteur() override { ui::horloge_touches() = m_horloge; }

    // The text then Enter, to whatever has the focus, `ms` apart.
    void envoyer(const std::string& texte, std::int64_t ms, bool entree = true) {
        instant += 1000;  // well after whatever came before
        pas = ms;
        for (char c : texte)  // a capital comes with Shift pressed first, as scanners send it
            QTest::keyClick(focus(vue), c, std::isupper(c) ? Qt::ShiftModifier : Qt::NoModifier);
        if (entree)
            QTest::keyClick(focus(vue), Qt::Key_Return);
        pas = 200;
    }
    std::int64_t instant = 5'000'000;
    std::int64_t pas = 200;  // other keys: a person's
    QLineEdit* scan() { return test::enfant<QLineEdit>(&vue, "entree_scan"); }
    QLineEdit* recu() { return test::enfant<QLineEdit>(&vue, "entree_recu"); }
    QComboBox* menu() { return test::enfant<QComboBox>(&vue, "menu_paiement"); }

private:
    std::function<std::int64_t()> m_horloge;
};

TEST_F(CaisseAuLecteur, UnScanArriveAuPanierQuelQueSoitLeFocus) {
    scanner(vue, coque);
    struct Cas {
        const char* ou;
        std::function<void()> avant;        // the cashier's doing before the scan
        std::function<std::string()> etat;  // what that control shows, kept through the scan
    };
    const std::vector<Cas> cas = {
        {"le montant, à moitié tapé",
         [&] {
             recu()->setFocus();
             envoyer("15", 150, false);
         },
         [&] { return recu()->text().toStdString(); }},
        {"le menu des modes",
         [&] {
             menu()->setFocus();
             touche(vue, Qt::Key_Down);
             touche(vue, Qt::Key_Down);  // Carte
         },
         [&] { return menu()->currentText().toStdString(); }},
        {"la référence",
         [&] {
             menu()->setCurrentText("Mobile Money");
             test::enfant<QLineEdit>(&vue, "entree_reference")->setFocus();
             envoyer("7F", 200, false);
         },
         [&] {
             return test::enfant<QLineEdit>(&vue, "entree_reference")->text().toStdString() +
                    " / " + menu()->currentText().toStdString();
         }},
        {"la liste des paiements",
         [&] { test::enfant<QListWidget>(&vue, "liste_paiements")->setFocus(); },
         [] { return std::string(); }},
        {"le bouton Valider",
         [&] { test::enfant<QPushButton>(&vue, "bouton_valider")->setFocus(); },
         [] { return std::string(); }},
        {"le panier", [&] { test::enfant<QWidget>(&vue, "table_panier")->setFocus(); },
         [] { return std::string(); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ou);
        c.avant();
        const std::string avant = c.etat();
        QWidget* cible = focus(vue);
        const std::int64_t articles = vue.contenu().articles();
        envoyer(coque, 5);
        EXPECT_EQ(vue.contenu().articles(), articles + 1);
        EXPECT_EQ(focus(vue), scan());
        EXPECT_EQ(scan()->text(), "");
        EXPECT_EQ(c.etat(), avant);
        EXPECT_EQ(message(vue), "");
        EXPECT_TRUE(vue.paiements_saisis().empty()) << "no payment from a scan's Enter";
        cible->setFocus();
    }
    // From a control that takes no text, a code reaches the cart however its keys are
    // spaced (a busy machine, or a person typing a code by hand).
    for (const char* nom : {"bouton_valider", "menu_paiement"}) {
        SCOPED_TRACE(nom);
        test::enfant<QWidget>(&vue, nom)->setFocus();
        const std::int64_t articles = vue.contenu().articles();
        const QString mode = menu()->currentText();
        envoyer(coque, 120);
        EXPECT_EQ(vue.contenu().articles(), articles + 1);
        EXPECT_EQ(focus(vue), scan());
        EXPECT_EQ(menu()->currentText(), mode);
    }
    EXPECT_TRUE(boites.relever().empty());
}

TEST_F(CaisseAuLecteur, UnMontantTapeResteUnMontant) {
    scanner(vue, coque);
    scanner(vue, cable);  // 4 000
    recu()->setFocus();
    envoyer("5000", 150);  // a person, Enter included: a cash payment
    EXPECT_EQ(vue.contenu().articles(), 2);
    ASSERT_EQ(vue.paiements_saisis().size(), 1u);
    EXPECT_EQ(vue.paiements_saisis()[0].montant, 5000);
    EXPECT_EQ(texte(&vue, "label_monnaie"), "Monnaie : 1 000 FCFA");
    // Three quick keys are not a code either.
    recu()->setFocus();
    envoyer("100", 5, false);
    EXPECT_EQ(recu()->text(), "100");
    // A typed amount waits through a scan for the next F2.
    recu()->clear();
    vue.retirer_paiement();  // the one entered, still selected in the list
    ASSERT_TRUE(vue.paiements_saisis().empty());
    recu()->setFocus();
    envoyer("10000", 180, false);
    envoyer(coque, 5);  // 6 500 now
    EXPECT_EQ(recu()->text(), "10000");
    touche(vue, Qt::Key_F2);
    ASSERT_TRUE(vue.derniere_vente());
    auto p = paiements::paiements_vente(*vue.derniere_vente());
    EXPECT_EQ(p.montant_recu, 10000);
    EXPECT_EQ(p.monnaie_rendue, 3500);

    // A busy machine held back the code's second key: its first looks typed, and the
    // catalogue tells that it was the code's. The amount stays as the person typed it.
    recu()->setFocus();
    envoyer("10000", 180, false);
    QTest::keyClick(focus(vue), coque[0]);  // at the person's pace
    pas = 90;
    QTest::keyClick(focus(vue), coque[1]);
    pas = 5;
    for (char c : coque.substr(2))
        QTest::keyClick(focus(vue), c);
    QTest::keyClick(focus(vue), Qt::Key_Return);
    pas = 200;
    EXPECT_EQ(vue.contenu().articles(), 1);
    EXPECT_EQ(recu()->text(), "10000");
    EXPECT_EQ(message(vue), "");
}

TEST_F(CaisseAuLecteur, EspecesCourtesRefuseesQuelQueSoitLOrdreDesTouches) {
    auto trois_mille = models::creer_produit("Support", std::nullopt, "", "", 2000, 3000, 5).second;
    const std::string manque = "Paiement | Montant reçu insuffisant : il manque 1 000 FCFA.";
    // F3, Tab, 2 000, Enter (1 000 still due), F2: refused, nothing written.
    scanner(vue, trois_mille);
    touche(vue, Qt::Key_F3);
    touche(vue, Qt::Key_Tab);
    taper(vue, "2 000");
    touche(vue, Qt::Key_Return);
    EXPECT_EQ(texte(&vue, "label_reste"), "Reste à payer : 1 000 FCFA");
    touche(vue, Qt::Key_F2);
    EXPECT_EQ(message(vue), manque);
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_EQ(vue.paiements_saisis().size(), 1u);  // the panel is as it was
    // Typed without Enter: the same.
    vue.retirer_paiement();
    recu()->setText("2000");
    touche(vue, Qt::Key_F2);
    EXPECT_EQ(message(vue), manque);
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_TRUE(sales::historique_ventes().empty());
    // The rest in cash, and it goes.
    recu()->setText("3000");
    touche(vue, Qt::Key_F2);
    ASSERT_TRUE(vue.derniere_vente());
    EXPECT_TRUE(boites.relever().empty());
}

TEST_F(CaisseAuLecteur, ChaqueVenteCommenceDansLeModeParDefaut) {
    for (const auto& m : paiements::lister_modes())
        if (m.nom == "Carte")
            paiements::definir_mode_par_defaut(m.id);
    vue.on_show();
    EXPECT_EQ(menu()->currentText(), "Carte");
    scanner(vue, coque);
    menu()->setCurrentText("Mobile Money");
    test::enfant<QLineEdit>(&vue, "entree_reference")->setText("MM-1");
    touche(vue, Qt::Key_F2);
    ASSERT_TRUE(vue.derniere_vente());
    EXPECT_EQ(sales::detail_vente(*vue.derniere_vente()).vente->mode_paiement, "Mobile Money");
    // The next customer's plain scan and F2: the default mode, nothing carried over.
    EXPECT_EQ(menu()->currentText(), "Carte");
    EXPECT_EQ(recu()->text(), "");
    EXPECT_EQ(test::enfant<QLineEdit>(&vue, "entree_reference")->text(), "");
    scanner(vue, cable);
    touche(vue, Qt::Key_F2);
    EXPECT_EQ(sales::detail_vente(*vue.derniere_vente()).vente->mode_paiement, "Carte");
    // Emptied by hand: the same.
    scanner(vue, cable);
    menu()->setCurrentText("Espèces");
    recu()->setText("500");
    boites.repondre_oui_non(true);
    vue.vider();
    EXPECT_EQ(menu()->currentText(), "Carte");
    EXPECT_EQ(recu()->text(), "");
    boites.relever();
}

TEST_F(EncaissementOuvert, UneToucheVendEnEspecesCommeAvant) {
    scanner(vue, coque);
    QTest::keyClick(test::enfant<QLineEdit>(&vue, "entree_scan"), Qt::Key_F2);
    EXPECT_TRUE(boites.relever().empty());  // no float asked (the drawer is open), no box
    ASSERT_TRUE(vue.derniere_vente());
    const std::int64_t id = *vue.derniere_vente();
    EXPECT_EQ(texte(&vue, "resultat_titre"), QString("Vente #%1 enregistrée").arg(id));
    EXPECT_EQ(texte(&vue, "resultat_details"),
              "Total : 2 500 FCFA\nEspèces : 2 500 FCFA\nReçu en espèces : 2 500 FCFA");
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
    EXPECT_TRUE(boites.relever().empty());
    EXPECT_EQ(texte(&vue, "resultat_details"),
              "Total : 4 000 FCFA\nMobile Money (réf. 7F3K) : 3 000 FCFA\nEspèces : 1 000 FCFA\n"
              "Reçu en espèces : 2 000 FCFA");
    EXPECT_EQ(texte(&vue, "resultat_monnaie"), "1 000 FCFA");
    const QString paye = QStringLiteral("Mobile Money (réf. 7F3K) 3 000 FCFA, Espèces 1 000 FCFA");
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

TEST_F(Encaissement, FondDeCaisseDemandeDansLePanneauALOuverture) {
    POSView vue{nullptr, awa};
    ouvrir(vue);
    // The till opens on its float, in the panel: no box, and no payment controls yet.
    auto* zone = test::enfant<QWidget>(&vue, "zone_ouverture");
    auto* fond = test::enfant<QLineEdit>(&vue, "entree_fond");
    EXPECT_TRUE(zone->isVisible());
    EXPECT_FALSE(test::enfant<QWidget>(&vue, "zone_saisie")->isVisible());
    EXPECT_EQ(focus(vue), fond);
    const std::string a_ouvrir =
        "Caisse | Ouvrez d'abord la caisse : saisissez le fond de caisse "
        "(les espèces du tiroir) puis Entrée.";

    // Cash put in, a sale: neither before the drawer is opened, said in the strip.
    QTest::keyClick(focus(vue), Qt::Key_F6);
    EXPECT_EQ(message(vue), a_ouvrir);
    EXPECT_EQ(vue.findChild<CashMovementDialog*>(), nullptr);
    scanner(vue, coque);  // the cart fills meanwhile
    QTest::keyClick(focus(vue), Qt::Key_F2);
    EXPECT_EQ(message(vue), a_ouvrir);
    EXPECT_EQ(focus(vue), fond);
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_FALSE(caisse::session_ouverte("awa"));

    // A bad float is said and asked again; 5 000 opens the drawer.
    taper(vue, "beaucoup");
    touche(vue, Qt::Key_Return);
    EXPECT_EQ(message(vue), "Caisse | Fond de caisse : montant invalide.");
    EXPECT_EQ(focus(vue), fond);
    EXPECT_FALSE(caisse::session_ouverte("awa"));
    taper(vue, "5 000");  // over the selected bad text
    touche(vue, Qt::Key_Return);
    auto s = caisse::session_ouverte("awa");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fond_initial, 5000);
    EXPECT_FALSE(zone->isVisible());
    EXPECT_TRUE(test::enfant<QWidget>(&vue, "zone_saisie")->isVisible());
    EXPECT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_scan"));
    touche(vue, Qt::Key_F2);
    scanner(vue, cable);
    touche(vue, Qt::Key_F2);
    EXPECT_EQ(caisse::bilan_session(s->id).nb_ventes, 2);
    EXPECT_TRUE(boites.relever().empty());

    // Another cashier's drawer opened with Enter alone holds nothing to start with.
    POSView autre{nullptr, {4, "moussa", "vendeur", false}};
    ouvrir(autre);
    touche(autre, Qt::Key_Return);
    auto vide = caisse::session_ouverte("moussa");
    ASSERT_TRUE(vide);
    EXPECT_EQ(vide->fond_initial, 0);

    // The next morning the drawer was not counted: no sale until it is, never closed
    // behind the cashier's back.
    horloge::fixer("2026-05-11T08:30:00");
    vue.on_show();
    const std::string oubliee =
        "Caisse | La caisse ouverte le 10/05/2026 09:00 n'est pas clôturée : comptez-la avec "
        "« Clôturer la caisse » (F8) avant de continuer.";
    EXPECT_EQ(message(vue), oubliee);
    scanner(vue, coque);
    vue.valider();
    EXPECT_TRUE(boites.relever().empty());
    EXPECT_EQ(message(vue), oubliee);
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

    // Closed: the panel asks the next float.
    EXPECT_TRUE(test::enfant<QWidget>(&vue, "zone_ouverture")->isVisible());
    EXPECT_EQ(focus(vue), test::enfant<QLineEdit>(&vue, "entree_fond"));
}

}  // namespace
