#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "base/horloge.h"
#include "core/receptions.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/product_dialog.h"
#include "ui/products_view.h"
#include "ui/reception_dialog.h"
#include "ui/toolkit/travaux.h"

using namespace ui;
using ::testing::HasSubstr;
namespace tk = ui::toolkit;

namespace {

const auth::Utilisateur PATRON{1, "patron", "admin", false};

class EcranReception : public test::AvecBase {
protected:
    EcranReception() : commandes(maison.chemin() / "bin") {
        commandes.commande("xdg-open");
        horloge::fixer("2026-06-01T09:00:00");
        coque = models::creer_produit("Coque silicone", std::nullopt, "", "", 1000, 3500, 6,
                                      std::nullopt, "COQ-1", "6001234567890")
                    .first;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 2500, 0,
                                      std::nullopt, "CAB-1")
                    .first;
        models::creer_produit("Chargeur 20 W", std::nullopt, "", "", 4000, 7500, 3, std::nullopt,
                              "CHG-1");
        receptions::enregistrer_fournisseur({0, "Accessoires Thiès", "", "", ""}, PATRON);
        receptions::enregistrer_fournisseur({0, "Grossiste Dakar", "", "", ""}, PATRON);
    }
    ~EcranReception() override { horloge::liberer(); }

    template <class T = QWidget>
    T* w(const char* nom) {
        return test::enfant<T>(dialogue, nom);
    }
    // Keys sent to whatever has the focus, as a keyboard or a scanner does.
    QWidget* focus() { return QApplication::focusWidget(); }
    void touche(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(focus(), static_cast<Qt::Key>(k), m);
    }
    void scanner(const QString& code) {
        test::taper(focus(), code);
        touche(Qt::Key_Return);
    }
    QString texte(const char* nom) { return w<QLabel>(nom)->text(); }

    test::FaussesCommandes commandes;
    tk::boites::Automate boites;
    std::int64_t coque = 0, cable = 0;
    QWidget fond;
    ReceptionDialog* dialogue = nullptr;
};

TEST_F(EcranReception, UneReceptionAuScannerEtAuClavierSeulement) {
    dialogue = new ReceptionDialog(&fond, PATRON);
    dialogue->show();
    dialogue->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialogue));
    ASSERT_EQ(focus(), w("entree_scan"));

    // The scanner: n*CODE adds n units, the maker's code finds its product, a known code
    // grows its line; an unknown code is said in the strip, never in a box.
    for (const char* code : {"3*COQ-1", "CAB-1", "2*CAB-1", "6001234567890", "CHG-1", "INCONNU"})
        scanner(QString::fromUtf8(code));
    EXPECT_EQ(texte("label_scan"), "✖ Aucun produit pour le code « INCONNU ».");
    EXPECT_TRUE(boites.affichees().empty());
    auto* table = w<QTreeView>("table_reception");
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(test::rangee_n(table, 0),
              (QStringList{"COQ-1", "Coque silicone", "4", "1 000", "4 000", ""}));
    EXPECT_EQ(test::rangee_n(table, 1),
              (QStringList{"CAB-1", "Câble USB-C", "3", "900", "2 700", ""}));

    // Tab to the list: the charger out (Suppr), the cable's quantity (Enter) and cost (F4).
    touche(Qt::Key_Tab);
    ASSERT_EQ(focus(), table);
    touche(Qt::Key_End);
    touche(Qt::Key_Delete);
    ASSERT_EQ(table->model()->rowCount(), 2);
    touche(Qt::Key_Home);
    touche(Qt::Key_Down);
    boites.repondre_saisie(QStringLiteral("10"));
    touche(Qt::Key_Return);
    boites.repondre_saisie(QStringLiteral("1 200"));
    touche(Qt::Key_F4);
    EXPECT_EQ(test::rangee_n(table, 1),
              (QStringList{"CAB-1", "Câble USB-C", "10", "1 200", "12 000", ""}));
    EXPECT_EQ(texte("label_total"), "Total : 16 000 FCFA — 14 articles");

    // Without a supplier the validation is refused and nothing is stored.
    const auto avant = test::empreinte();
    touche(Qt::Key_F2);
    auto dites = boites.relever();
    ASSERT_FALSE(dites.empty());
    EXPECT_THAT(dites.back().texte.toStdString(), HasSubstr("Choisissez le fournisseur"));
    EXPECT_EQ(test::empreinte(), avant);

    // The supplier by its mnemonic and the arrows, the invoice by its own.
    touche(Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(focus(), w("choix_fournisseur"));
    touche(Qt::Key_Down);
    touche(Qt::Key_Down);
    EXPECT_EQ(w<QComboBox>("choix_fournisseur")->currentText(), "Grossiste Dakar");
    touche(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(focus(), w("entree_facture"));
    test::taper(focus(), QStringLiteral("FA-77"));

    // Saved as a draft (Ctrl+S): the stock has not moved.
    touche(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(test::empreinte(), avant);
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM receptions WHERE statut = 'brouillon'"), 1);

    // F2, then "Oui": stock and weighted costs move; the reception is read only.
    boites.repondre_oui_non(true);
    touche(Qt::Key_F2);
    EXPECT_EQ(boites.sans_reponse(), 0);
    const auto c = *models::produit_par_id(coque);
    EXPECT_EQ(c.quantite, 10);
    EXPECT_DOUBLE_EQ(c.prix_achat, 1000);
    const auto k = *models::produit_par_id(cable);
    EXPECT_EQ(k.quantite, 10);
    EXPECT_DOUBLE_EQ(k.prix_achat, 1200);
    EXPECT_THAT(texte("label_titre").toStdString(), HasSubstr("validée le 01/06/2026 09:00"));
    EXPECT_FALSE(w("entree_scan")->isVisibleTo(dialogue));
    // Each line now says the average cost it left.
    EXPECT_EQ(test::rangee_n(table, 1).back(), "1 200");
    EXPECT_FALSE(w("bouton_valider")->isVisibleTo(dialogue));

    // The note of what came in opens in the viewer.
    QTest::mouseClick(w<QPushButton>("bouton_bon"), Qt::LeftButton);
    tk::attendre_travaux();
    QCoreApplication::processEvents();
    const auto appels = commandes.appels("xdg-open");
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_THAT(appels[0].back(), HasSubstr("reception_1.pdf"));

    // Escape closes it without a question: everything is stored.
    touche(Qt::Key_Escape);
    EXPECT_EQ(boites.relever().size(), 1u);  // the validation's question alone
    EXPECT_FALSE(dialogue->isVisible());
}

TEST_F(EcranReception, FermerUnBrouillonModifieDemandeAvant) {
    dialogue = new ReceptionDialog(&fond, PATRON);
    QPointer<ReceptionDialog> garde(dialogue);
    dialogue->show();
    dialogue->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialogue));
    scanner("COQ-1");
    boites.repondre_oui_non(false);
    touche(Qt::Key_Escape);
    ASSERT_TRUE(garde);
    EXPECT_TRUE(dialogue->isVisible());
    boites.repondre_oui_non(true);
    touche(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(garde && garde->isVisible());
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM receptions"), 0);
}

// The product form shows a received product's cost read only, and a save keeps its cents.
TEST_F(EcranReception, LeCoutRecuEstEnLectureSeuleDansLaFiche) {
    // 3 at 4 000 and 1 at 4 001: 4 000,25.
    const std::int64_t chargeur = models::produit_par_code("CHG-1")->id;
    const std::int64_t r = receptions::enregistrer_brouillon(
        {0, receptions::lister_fournisseurs()[0].id, "", {{chargeur, 1, 4001}}}, PATRON);
    receptions::valider_reception(r, PATRON);
    ASSERT_DOUBLE_EQ(models::produit_par_id(chargeur)->prix_achat, 4000.25);

    ProductsView vue(&fond, PATRON);
    fond.resize(1200, 700);
    fond.show();
    for (const char* nom : {"bouton_receptions", "bouton_fournisseurs", "bouton_categories"})
        EXPECT_TRUE(test::enfant<QWidget>(&vue, nom)->isVisibleTo(&vue)) << nom;
    ProductsView sans_compte(&fond);
    EXPECT_FALSE(
        test::enfant<QWidget>(&sans_compte, "bouton_receptions")->isVisibleTo(&sans_compte));

    auto* table = test::enfant<QTreeView>(&vue, "table_produits");
    test::selectionner(table, chargeur);
    vue.modifier();
    auto* fiche = test::fenetre_visible<ProductDialog>();
    ASSERT_TRUE(fiche);
    auto* cout = test::enfant<QLineEdit>(fiche, "prix_achat");
    EXPECT_TRUE(cout->isReadOnly());
    test::enfant<QLineEdit>(fiche, "prix_vente")->setText("7 900");
    QTest::mouseClick(test::enfant<QPushButton>(fiche, "bouton_enregistrer"), Qt::LeftButton);
    const auto p = *models::produit_par_id(chargeur);
    EXPECT_DOUBLE_EQ(p.prix_vente, 7900);
    EXPECT_DOUBLE_EQ(p.prix_achat, 4000.25);
    for (const auto& b : boites.relever())
        ADD_FAILURE() << b.titre.toStdString() << " : " << b.texte.toStdString();
}

}  // namespace
