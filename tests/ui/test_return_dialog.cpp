#include <gmock/gmock.h>

#include <QComboBox>
#include <QPushButton>

#include "base/horloge.h"
#include "core/paiements.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/return_dialog.h"

using namespace ui;
namespace tk = ui::toolkit;

namespace {

class DialogueRetour : public test::AvecBase {
protected:
    DialogueRetour() : commandes(maison.chemin() / "bin") {
        commandes.commande("lp");
        commandes.commande("xdg-open");
    }
    test::FaussesCommandes commandes;
    tk::boites::Automate boites;
};

}  // namespace

// The refund menu offers the modes the shop set up, cash first; a refund in a mode added
// there is recorded under its name.
TEST_F(DialogueRetour, ModesDeRemboursementDesReglages) {
    const auto modes = paiements::lister_modes();
    paiements::activer_mode(modes[2].id, false);  // Carte
    paiements::deplacer_mode(modes[0].id, 1);     // Espèces after Mobile Money
    paiements::ajouter_mode("Wave");
    auto p = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 5).first;
    const auto vente = sales::finaliser_vente({{p, 1, 2500}}, "Wave", "awa").first;

    QWidget fenetre;
    auto* d = new ReturnDialog(&fenetre, vente, {2, "awa", "vendeur", false});
    d->open();
    auto* menu = test::enfant<QComboBox>(d, "menu_remboursement");
    QStringList offerts;
    for (int i = 0; i < menu->count(); ++i)
        offerts << menu->itemText(i);
    EXPECT_EQ(offerts, QStringList({"Espèces", "Mobile Money", "Virement", "Autre", "Wave"}));
    EXPECT_EQ(menu->currentText(), "Espèces");

    menu->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->currentText(), "Wave");
    QTest::keyClick(test::enfant<QWidget>(d, "quantite_retour"), Qt::Key_Up);
    test::enfant<QPushButton>(d, "bouton_valider_retour")->click();
    EXPECT_TRUE(boites.affichees().empty());
    const retours::EtatRetours etat = retours::etat_retours(vente);
    ASSERT_EQ(etat.nb_retours, 1);
    EXPECT_EQ(etat.total_rembourse, 2500);
    EXPECT_EQ(retours::detail_retour(1).retour->mode_remboursement, "Wave");
}

// Units of a product archived since the sale: the dialog asks, "Oui" (the default) puts
// them back in stock and the product back in the catalogue, "Non" records them as not
// restocked and leaves it archived.
TEST_F(DialogueRetour, UnProduitArchiveDemandeAvantDeRevenir) {
    for (bool restaurer : {true, false}) {
        SCOPED_TRACE(restaurer);
        auto p =
            models::creer_produit(restaurer ? "Coque" : "Étui", std::nullopt, "", "", 1000, 2500, 5)
                .first;
        const auto vente = sales::finaliser_vente({{p, 1, 2500}}, "Espèces", "awa").first;
        ASSERT_EQ(models::supprimer_produit(p), models::Suppression::archive);

        QWidget fenetre;
        auto* d = new ReturnDialog(&fenetre, vente, {2, "awa", "vendeur", false});
        d->open();
        QTest::keyClick(test::enfant<QWidget>(d, "quantite_retour"), Qt::Key_Up);
        boites.repondre_oui_non(restaurer);
        test::enfant<QPushButton>(d, "bouton_valider_retour")->click();
        const auto b = boites.relever();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].genre, tk::boites::Genre::oui_non);
        EXPECT_EQ(b[0].titre, "Produit archivé");
        EXPECT_FALSE(b[0].non_par_defaut);
        const auto produit = models::produit_par_id(p);
        EXPECT_EQ(produit->archive, !restaurer);
        EXPECT_EQ(produit->quantite, restaurer ? 5 : 4);
        // Returns #1 and #2, in the order of the cases.
        const auto detail = retours::detail_retour(restaurer ? 1 : 2);
        ASSERT_EQ(detail.lignes.size(), 1u);
        EXPECT_EQ(detail.lignes[0].remis_en_stock, restaurer);
    }
}
