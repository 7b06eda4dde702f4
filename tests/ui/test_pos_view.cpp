#include <gmock/gmock.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <fstream>

#include "base/config.h"
#include "core/inventory.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/main_window.h"
#include "ui/pos_view.h"

using namespace ui;
using ::testing::ElementsAre;
using Genre = toolkit::boites::Genre;
namespace fs = std::filesystem;

namespace {

class Caisse : public test::AvecBase {
protected:
    Caisse() : commandes(maison.chemin() / "bin") {
        commandes.commande("lp");
        commandes.commande("xdg-open");
        coque = models::creer_produit("Coque silicone", std::nullopt, "", "", 1800, 2500, 10,
                                      std::nullopt, std::nullopt, "6001234567890")
                    .first;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 1500, 2).first;
        chargeur = models::creer_produit("Chargeur 20W", std::nullopt, "", "", 4000, 6000, 0).first;
        vue.show();
        vue.on_show();
    }
    ~Caisse() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (dynamic_cast<SaleDetailsDialog*>(w))
                w->close();
        }
    }

    void scanner(const QString& code) {
        test::taper(vue.entree_scan, code);
        QTest::keyClick(vue.entree_scan, Qt::Key_Return);
    }
    std::string sku(std::int64_t id) { return models::produit_par_id(id)->sku; }
    QStringList rangee(std::int64_t id) { return vue.table->valeurs(std::to_string(id)); }
    void selectionner(std::int64_t id) { vue.table->selectionner({std::to_string(id)}); }
    std::int64_t stock(std::int64_t id) { return models::produit_par_id(id)->quantite; }
    std::vector<toolkit::boites::Boite> boites_vues() { return boites.relever(); }

    toolkit::boites::Automate boites;
    test::FaussesCommandes commandes;
    std::int64_t coque, cable, chargeur;
    POSView vue{nullptr, auth::Utilisateur{3, "awa", "vendeur", false}};
};

}  // namespace

TEST_F(Caisse, EcranAuDepart) {
    EXPECT_EQ(vue.entree_scan->placeholderText(),
              "📷  Scannez un QR code ou saisissez un SKU puis Entrée…");
    std::vector<std::string> entetes;
    for (const toolkit::Colonne& c : vue.table->colonnes()) {
        entetes.push_back(c.cle + ":" + c.titre.toStdString() + ":" + std::to_string(c.largeur));
    }
    EXPECT_THAT(entetes, ElementsAre("sku:SKU:90", "nom:Article:220", "prix:Prix U.:80",
                                     "qte:Qté:50", "soustotal:Sous-total:100"));
    EXPECT_EQ(vue.bouton_plus->text(), QString::fromUtf8("\uFF0B Qté"));
    EXPECT_EQ(vue.bouton_moins->text(), QString::fromUtf8("\uFF0D Qté"));
    EXPECT_EQ(vue.menu_paiement->valeurs(), QStringList({"Espèces", "Carte", "Virement", "Autre"}));
    EXPECT_EQ(vue.menu_paiement->valeur(), "Espèces");
    EXPECT_EQ(vue.label_total->text(), "0 FCFA");
    EXPECT_EQ(vue.label_articles->text(), "0 article(s)");
    EXPECT_EQ(vue.label_monnaie->text(), "Monnaie : —");
    EXPECT_EQ(vue.label_monnaie->couleur_texte(), toolkit::GRIS_TEXTE);
    EXPECT_EQ(vue.bouton_valider->text(), "✓  Valider la vente  (F2)");
    EXPECT_EQ(vue.focusWidget(), vue.entree_scan);
}

TEST_F(Caisse, ChaqueScanVideLEntree) {
    struct Cas {
        std::string code;
        Genre genre;
        const char* titre;  // "" : no box
        std::string texte;
        std::int64_t articles;
    };
    const std::string code_coque = sku(coque);
    const Cas cas[] = {
        {"  " + code_coque + "  ", Genre::information, "", "", 1},
        {"6001234567890", Genre::information, "", "", 2},  // the maker's code
        {"XYZ-404", Genre::avertissement, "Introuvable", "Aucun produit pour le code « XYZ-404 ».",
         2},
        {"VENTE", Genre::avertissement, "Introuvable", "Aucun produit pour le code « VENTE ».", 2},
        {sku(chargeur), Genre::avertissement, "Rupture",
         "« Chargeur 20W » est en rupture de stock.", 2},
        {"VENTE-", Genre::avertissement, "QR invalide", "Référence de vente illisible : VENTE-.",
         2},
        {" vente-abc ", Genre::avertissement, "QR invalide",
         "Référence de vente illisible : vente-abc.", 2},
    };
    for (const Cas& c : cas) {
        scanner(QString::fromStdString(c.code));
        EXPECT_TRUE(vue.entree_scan->text().isEmpty()) << c.code;
        auto b = boites_vues();
        if (*c.titre) {
            ASSERT_EQ(b.size(), 1u) << c.code;
            EXPECT_EQ(b[0].genre, c.genre);
            EXPECT_EQ(b[0].titre, c.titre);
            EXPECT_EQ(b[0].texte.toStdString(), c.texte);
        } else {
            EXPECT_TRUE(b.empty()) << c.code;
        }
        EXPECT_EQ(vue.panier.articles(), c.articles) << c.code;
        EXPECT_EQ(vue.focusWidget(), vue.entree_scan) << c.code;
    }
    EXPECT_EQ(rangee(coque), QStringList({QString::fromStdString(code_coque), "Coque silicone",
                                          "2 500", "2", "5 000"}));
    EXPECT_EQ(vue.label_total->text(), "5 000 FCFA");
    EXPECT_EQ(vue.label_articles->text(), "2 article(s)");
}

TEST_F(Caisse, UnScannerRapideEstLuEnEntier) {
    // A keyboard-wedge scanner's keys all wait in the queue when the loop comes back to
    // them: the code and its Enter arrive together, and are read whole.
    const QString code = QString::fromStdString(sku(coque)) + "\r";
    for (QChar c : code) {
        int touche = c == '\r' ? Qt::Key_Return : c.toUpper().unicode();
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QCoreApplication::postEvent(vue.entree_scan,
                                        new QKeyEvent(t, touche, Qt::NoModifier, QString(c)));
        }
    }
    QCoreApplication::sendPostedEvents(vue.entree_scan);
    EXPECT_EQ(vue.panier.articles(), 1);
    EXPECT_TRUE(vue.entree_scan->text().isEmpty());
    EXPECT_TRUE(boites_vues().empty());
}

TEST_F(Caisse, UneReferenceDeVenteOuvreSesDetails) {
    auto [id, total] = sales::finaliser_vente({{coque, 2, 2500}}, "Carte", std::nullopt);
    scanner(QString("vente-%1").arg(id));
    auto* d = test::fenetre_visible<SaleDetailsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parent(), &vue);
    EXPECT_EQ(d->windowTitle(), QString("Vente #%1").arg(id));
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d->size(), QSize(520, 460));
    EXPECT_TRUE(d->trouvee);
    const std::string date = sales::detail_vente(id).vente->date;
    std::vector<QString> infos;
    for (auto* l : d->infos)
        infos.push_back(l->text());
    EXPECT_THAT(infos, ElementsAre(QString::fromStdString("Date : " + date), "Vendeur : —",
                                   "Paiement : Carte", "Total : 5 000 FCFA"));
    ASSERT_EQ(d->table->nb_lignes(), 1);
    EXPECT_EQ(
        d->table->valeurs(d->table->ids()[0]),
        QStringList({QString::fromStdString(sku(coque)), "Coque silicone", "2", "2 500", "5 000"}));
    EXPECT_TRUE(vue.panier.vide());
    d->bouton_fermer->click();
    EXPECT_FALSE(d->isVisible());

    scanner(QString("VENTE- %1 ").arg(id + 40));
    d = test::fenetre_visible<SaleDetailsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->trouvee);
    EXPECT_EQ(d->windowTitle(), QString("Vente #%1").arg(id + 40));
    EXPECT_EQ(d->titre->text(), QString("Vente #%1 introuvable.").arg(id + 40));
    EXPECT_EQ(d->findChildren<QPushButton*>().size(), 1);
    EXPECT_TRUE(boites_vues().empty());
}

TEST_F(Caisse, QuantitesAuStockDuPremierScan) {
    for (int i = 0; i < 3; ++i)
        scanner(QString::fromStdString(sku(cable)));
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Stock");
    EXPECT_EQ(b[0].texte, "Stock maximum atteint (2).");
    EXPECT_EQ(vue.panier.entree(cable)->quantite, 2);

    // Without a selected row the line buttons do nothing; a refresh clears the selection.
    vue.bouton_moins->click();
    vue.bouton_retirer->click();
    EXPECT_EQ(vue.panier.articles(), 2);
    selectionner(cable);
    vue.bouton_plus->click();
    b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].texte, "Quantité supérieure au stock disponible.");
    EXPECT_EQ(vue.panier.entree(cable)->quantite, 2);
    EXPECT_TRUE(vue.table->selection().empty());

    selectionner(cable);
    vue.bouton_moins->click();
    EXPECT_EQ(rangee(cable)[3], "1");
    selectionner(cable);
    vue.bouton_moins->click();  // from 1: the line goes
    EXPECT_TRUE(vue.panier.vide());

    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    selectionner(coque);
    vue.bouton_retirer->click();
    EXPECT_EQ(vue.table->ids(), std::vector<std::string>{std::to_string(cable)});
    EXPECT_TRUE(boites_vues().empty());  // no confirmation asked
}

TEST_F(Caisse, MonnaieEtSesCouleurs) {
    auto dix_mille = models::creer_produit("Écouteurs", std::nullopt, "", "", 6000, 10000, 5);
    scanner(QString::fromStdString(dix_mille.second));
    struct Cas {
        QString recu;
        const char* texte;
        toolkit::Couleur couleur;
    };
    for (const Cas& c :
         {Cas{"12 500", "Monnaie : 2 500 FCFA", "#2fbf71"},
          Cas{" 10000 ", "Monnaie : 0 FCFA", "#2fbf71"},
          Cas{"9000", "Manque 1 000 FCFA", "#e06464"}, Cas{"1e4", "Monnaie : 0 FCFA", "#2fbf71"},
          Cas{"abc", "Montant invalide", "#e0a040"}, Cas{"10.000,5", "Montant invalide", "#e0a040"},
          Cas{"", "Monnaie : —", toolkit::GRIS_TEXTE}}) {
        vue.entree_recu->clear();
        test::taper(vue.entree_recu, c.recu);  // every key release recomputes
        if (c.recu.isEmpty())
            QTest::keyClick(vue.entree_recu, Qt::Key_Backspace);
        EXPECT_EQ(vue.label_monnaie->text(), QString::fromUtf8(c.texte)) << c.recu.toStdString();
        EXPECT_EQ(vue.label_monnaie->couleur_texte(), c.couleur);
    }
    // A decimal comma, two decimals shown.
    config::DECIMALES = 2;
    vue.entree_recu->setText("10000,5");
    vue.menu_paiement->choisir("Carte");  // a choice recomputes too
    EXPECT_EQ(vue.label_monnaie->text(), "Monnaie : 0.50 FCFA");
}

TEST_F(Caisse, ValidationDeBoutEnBout) {
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    vue.menu_paiement->choisir("Carte");
    test::taper(vue.entree_recu, "10 000");
    vue.bouton_valider->click();

    ASSERT_TRUE(vue.derniere_vente);
    const std::int64_t id = *vue.derniere_vente;
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::information);
    EXPECT_EQ(b[0].titre, "Vente enregistrée");
    EXPECT_EQ(b[0].texte, QString("Vente #%1 validée.\nTotal : 6 500 FCFA\nPaiement : Carte\n"
                                  "Monnaie à rendre : 3 500 FCFA")
                              .arg(id));

    sales::DetailVente d = sales::detail_vente(id);
    ASSERT_TRUE(d.vente);
    EXPECT_EQ(d.vente->total, 6500);
    EXPECT_EQ(d.vente->mode_paiement, "Carte");
    EXPECT_EQ(d.vente->vendeur, "awa");
    ASSERT_EQ(d.lignes.size(), 2u);
    EXPECT_EQ(d.lignes[0].quantite, 2);
    EXPECT_EQ(d.lignes[0].cout_unitaire, 1800);
    EXPECT_EQ(stock(coque), 8);
    EXPECT_EQ(stock(cable), 1);
    int sorties = 0;
    for (const auto& m : inventory::historique_mouvements())
        sorties += m.type == "sortie";
    EXPECT_EQ(sorties, 2);

    fs::path recu = config::TICKETS_DIR / ("ticket_" + std::to_string(id) + ".pdf");
    EXPECT_TRUE(fs::exists(recu));
    EXPECT_THAT(commandes.appels("lp"), ElementsAre(ElementsAre(recu.string())));
    EXPECT_TRUE(commandes.appels("xdg-open").empty());

    // Back to the first state, the payment mode kept.
    EXPECT_TRUE(vue.panier.vide());
    EXPECT_EQ(vue.table->nb_lignes(), 0);
    EXPECT_EQ(vue.label_total->text(), "0 FCFA");
    EXPECT_EQ(vue.label_articles->text(), "0 article(s)");
    EXPECT_TRUE(vue.entree_recu->text().isEmpty());
    EXPECT_EQ(vue.label_monnaie->text(), "Monnaie : —");
    EXPECT_EQ(vue.menu_paiement->valeur(), "Carte");
    EXPECT_EQ(vue.focusWidget(), vue.entree_scan);
}

TEST_F(Caisse, ConfirmationEnTroisLignesSansMonnaieARendre) {
    for (QString recu : {"", "2000", "deux mille"}) {
        scanner(QString::fromStdString(sku(coque)));
        vue.entree_recu->setText(recu);
        vue.valider();
        auto b = boites_vues();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].texte.split('\n').size(), 3) << recu.toStdString();
    }
}

TEST_F(Caisse, RefusDeLaVenteLePanierReste) {
    vue.valider();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Panier vide");
    EXPECT_EQ(b[0].texte, "Ajoutez au moins un article.");

    scanner(QString::fromStdString(sku(cable)));
    scanner(QString::fromStdString(sku(cable)));
    inventory::sortie_stock(cable, 1);  // sold elsewhere meanwhile
    vue.entree_recu->setText("5000");
    QTest::keyClick(&vue, Qt::Key_F2);
    b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_EQ(b[0].texte, "Stock insuffisant pour « Câble USB-C » (disponible : 1, demandé : 2).");
    EXPECT_EQ(vue.panier.articles(), 2);
    EXPECT_EQ(vue.entree_recu->text(), "5000");
    EXPECT_FALSE(vue.derniere_vente);
    EXPECT_TRUE(sales::historique_ventes().empty());

    // A failure nobody expects (the store is gone) is shown, and the cart is kept.
    config::DB_PATH = maison.chemin() / "absent" / "stock.db";
    vue.bouton_valider->click();
    b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_EQ(vue.panier.articles(), 2);
}

TEST_F(Caisse, UnTicketRateNAnnulePasLaVente) {
    scanner(QString::fromStdString(sku(coque)));
    // The receipts folder is a file: the receipt cannot be written.
    fs::remove_all(config::TICKETS_DIR);
    std::ofstream(config::TICKETS_DIR) << "x";
    bool vente_deja_la = false;
    boites.pendant = [&](const toolkit::boites::Boite& b) {
        if (b.titre == "Ticket")
            vente_deja_la = sales::historique_ventes().size() == 1;
    };
    vue.valider();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].genre, Genre::avertissement);
    EXPECT_EQ(b[0].titre, "Ticket");
    EXPECT_THAT(b[0].texte.toStdString(),
                ::testing::StartsWith("Vente enregistrée mais ticket non imprimé : "));
    EXPECT_EQ(b[1].titre, "Vente enregistrée");
    EXPECT_TRUE(vente_deja_la);
    EXPECT_TRUE(vue.panier.vide());
    EXPECT_EQ(stock(coque), 9);
}

TEST_F(Caisse, SansImpressionAutomatiqueLeTicketEstSeulementEcrit) {
    config::IMPRIMER_TICKET_AUTO = false;
    scanner(QString::fromStdString(sku(coque)));
    vue.valider();
    EXPECT_TRUE(fs::exists(config::TICKETS_DIR /
                           ("ticket_" + std::to_string(*vue.derniere_vente) + ".pdf")));
    EXPECT_TRUE(commandes.appels("lp").empty());
    EXPECT_TRUE(commandes.appels("xdg-open").empty());
}

TEST_F(Caisse, Reimpression) {
    vue.bouton_reimprimer->click();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Aucun ticket");
    EXPECT_EQ(b[0].texte, "Aucune vente à réimprimer.");

    config::IMPRIMER_TICKET_AUTO = false;
    scanner(QString::fromStdString(sku(coque)));
    vue.valider();
    boites_vues();
    commandes.commande("lp", 1);  // printing fails: the receipt is opened instead
    vue.reimprimer();
    fs::path recu =
        config::TICKETS_DIR / ("ticket_" + std::to_string(*vue.derniere_vente) + ".pdf");
    EXPECT_THAT(commandes.appels("lp"), ElementsAre(ElementsAre(recu.string())));
    EXPECT_THAT(commandes.appels("xdg-open"), ElementsAre(ElementsAre(recu.string())));
    EXPECT_TRUE(boites_vues().empty());

    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("DELETE FROM sale_items");
        cur.executer("DELETE FROM sales");
    });
    vue.reimprimer();
    b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_EQ(b[0].texte, "Impression impossible : Vente introuvable.");
}

TEST_F(Caisse, DetailsReimpressionEtVendeurVide) {
    auto [id, total] = sales::finaliser_vente({{cable, 1, 1500}}, "Espèces", "");
    auto* d = new SaleDetailsDialog(&vue, id);
    EXPECT_EQ(d->infos[1]->text(), "Vendeur : —");
    d->bouton_reimprimer->click();
    d->bouton_reimprimer->click();
    fs::path recu = config::TICKETS_DIR / ("ticket_" + std::to_string(id) + ".pdf");
    EXPECT_THAT(commandes.appels("lp"),
                ElementsAre(ElementsAre(recu.string()), ElementsAre(recu.string())));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(boites_vues().empty());

    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("DELETE FROM sale_items");
        cur.executer("DELETE FROM sales");
    });
    d->reimprimer();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_EQ(b[0].texte, "Impression impossible : Vente introuvable.");
}

TEST_F(Caisse, F2ValideDepuisToutesLesSectionsDeLaFenetre) {
    MainWindow fenetre(auth::Utilisateur{3, "awa", "vendeur", false});
    fenetre.show();
    auto* caisse = dynamic_cast<POSView*>(fenetre.vue("caisse"));
    ASSERT_NE(caisse, nullptr);
    EXPECT_EQ(fenetre.boutons.at("caisse")->text(), QString::fromUtf8("\U0001F6D2  Caisse"));
    test::taper(caisse->entree_scan, QString::fromStdString(sku(coque)));
    QTest::keyClick(caisse->entree_scan, Qt::Key_Return);
    QTest::keyClick(fenetre.menu_apparence, Qt::Key_F2);  // focus outside the checkout
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Vente enregistrée");
    EXPECT_EQ(sales::historique_ventes().size(), 1u);
}
