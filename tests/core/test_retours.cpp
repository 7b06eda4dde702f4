/*
 * Tests sale returns through retours::enregistrer_retour and what reads them back: the return
 * state, the return detail, stock and stock movements, daily and period reports, the Excel
 * workbook and the return receipt. The Retours fixture records one sale at 09:00 and then moves
 * the clock to 11:00, so each return carries a time distinct from the sale. Refused returns are
 * checked with Trace, a snapshot of test::empreinte and the two return tables, taken before and
 * compared after, so a partial write would show. Other tests cover archived products, a store
 * migrated from an older schema, and the refund modes taken from the checkout's payment modes.
 */
#include "core/retours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/inventory.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/models.h"
#include "pdf/haru.h"
#include "reports_fixture.h"
#include "support/base_ancienne.h"
#include "support/comptage.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using test::compter;

namespace {

// "Coque" 2500 (cost 1800) and "Chargeur" 6000 (cost 4000); sale #1 of 2 coques and
// 1 charger, by "admin" in cash, on the morning of 10 May.
class Retours : public test::AvecBase {
protected:
    Retours() {
        horloge::fixer("2026-05-10T09:00:00");
        // Coque has 10 in stock and chargeur 5, so after the sale they hold 8 and 4. The tests
        // below read 9 after one coque is put back, and 4 after a faulty charger that stays off
        // the shelf.
        coque = models::creer_produit("Coque", 1, "", "", 1800, 2500, 10).first;
        chargeur = models::creer_produit("Chargeur", 2, "", "", 4000, 6000, 5).first;
        // The sale totals 2 × 2500 + 6000 = 11000 at a cost of 2 × 1800 + 4000 = 7600.
        vente = sales::finaliser_vente({{coque, 2, 2500}, {chargeur, 1, 6000}}, "Espèces", "admin")
                    .first;
        // The lines come back in the order they were sold, coque first; at() throws if there are
        // fewer.
        auto lignes = sales::detail_vente(vente).lignes;
        ligne_coque = lignes.at(0).id;
        ligne_chargeur = lignes.at(1).id;
        horloge::fixer("2026-05-10T11:00:00");
    }

    static std::int64_t stock(std::int64_t id) { return models::produit_par_id(id)->quantite; }

    // Turns a refusal into its message and an acceptance into "(accepté)", so each case is a
    // single string comparison.
    static std::string refus(std::int64_t sale_id, const std::vector<retours::LigneARetourner>& l,
                             const std::string& mode = "Espèces") {
        try {
            retours::enregistrer_retour(sale_id, l, mode);
        } catch (const ErreurMetier& e) {
            return e.what();
        }
        return "(accepté)";
    }

    struct Trace {
        test::Empreinte e;
        std::int64_t retours, lignes;
        bool operator==(const Trace&) const = default;
    };
    static Trace trace() {
        return {test::empreinte(), compter("SELECT COUNT(*) FROM sale_returns"),
                compter("SELECT COUNT(*) FROM return_items")};
    }

    std::int64_t coque = 0, chargeur = 0, vente = 0, ligne_coque = 0, ligne_chargeur = 0;
};

TEST_F(Retours, RetoursPartielsEtRepetesPlafonnesParLaQuantiteVendue) {
    // One coque is refunded at its sale price: 2500.
    auto [r1, t1] = retours::enregistrer_retour(vente, {{ligne_coque, 1}}, "Espèces", "awa");
    EXPECT_EQ(t1, 2500);
    // A second return of the same line, and the charger, in one go.
    auto [r2, t2] =
        retours::enregistrer_retour(vente, {{ligne_coque, 1}, {ligne_chargeur, 1}}, "Carte");
    // A later return gets a larger id. The second total is 2500 + 6000 = 8500.
    EXPECT_GT(r2, r1);
    EXPECT_EQ(t2, 8500);

    const Trace avant = trace();
    // A third coque goes over the 2 sold. The message gives both counts and the Trace stays equal.
    EXPECT_EQ(refus(vente, {{ligne_coque, 1}}),
              "Quantité retournée supérieure à la quantité vendue pour « Coque » (vendu : 2, "
              "déjà retourné : 2).");
    EXPECT_EQ(trace(), avant);

    auto etat = retours::etat_retours(vente);
    ASSERT_EQ(etat.lignes.size(), 2u);
    EXPECT_EQ(etat.lignes[0].vendu, 2);
    EXPECT_EQ(etat.lignes[0].deja_retourne, 2);
    EXPECT_EQ(etat.lignes[1].restant(), 0);
    EXPECT_EQ(etat.nb_retours, 2);
    // Both returns together refund 2500 + 8500 = 11000, and every line is fully returned.
    EXPECT_EQ(etat.total_rembourse, 11000);
    EXPECT_TRUE(etat.entierement_retournee());
}

TEST_F(Retours, ChaqueRefusDonneSonMessageEtNEcritRien) {
    // A second sale supplies a line that belongs to another sale.
    const std::int64_t autre = sales::finaliser_vente({{coque, 1, 2500}}).first;
    const std::int64_t ligne_autre = sales::detail_vente(autre).lignes.at(0).id;
    struct Cas {
        const char* quoi;
        std::int64_t sale_id;
        std::vector<retours::LigneARetourner> lignes;
        std::string mode, message;
    };
    // In the summed case each coque request fits on its own, but 2 + 1 = 3 exceeds the 2 sold.
    // "déjà retourné : 0" shows that earlier requests in the same list, the charger's included,
    // were not recorded. A zero quantity and an empty list share one message, while a negative
    // quantity has its own.
    const std::vector<Cas> cas = {
        {"plus que vendu d'un coup",
         vente,
         {{ligne_coque, 3}},
         "Espèces",
         "Quantité retournée supérieure à la quantité vendue pour « Coque » (vendu : 2, "
         "déjà retourné : 0)."},
        {"deux demandes d'une ligne additionnées",
         vente,
         {{ligne_chargeur, 1}, {ligne_coque, 2, false}, {ligne_coque, 1}},
         "Espèces",
         "Quantité retournée supérieure à la quantité vendue pour « Coque » (vendu : 2, "
         "déjà retourné : 0)."},
        {"vente inconnue", 999, {{ligne_coque, 1}}, "Espèces", "Vente introuvable."},
        {"ligne d'une autre vente",
         vente,
         {{ligne_autre, 1}},
         "Espèces",
         "Ligne introuvable dans la vente #" + std::to_string(vente) + "."},
        {"quantité négative",
         vente,
         {{ligne_coque, -1}},
         "Espèces",
         "La quantité retournée ne peut pas être négative."},
        {"rien à retourner", vente, {{ligne_coque, 0}}, "Espèces", "Aucun article à retourner."},
        {"aucune ligne", vente, {}, "Espèces", "Aucun article à retourner."},
        {"sans mode", vente, {{ligne_coque, 1}}, "", "Choisissez le mode de remboursement."},
    };
    // One snapshot taken before the loop is compared after every case, so a write left by any
    // earlier case would also fail later ones.
    const Trace avant = trace();
    for (const Cas& c : cas) {
        EXPECT_EQ(refus(c.sale_id, c.lignes, c.mode), c.message) << c.quoi;
        EXPECT_EQ(trace(), avant) << c.quoi;
    }
}

// A product archived since the sale: its units back on the shelf bring it back into the
// catalogue; units kept off the shelf leave it archived.
TEST_F(Retours, UnProduitArchiveRevientAvecSesUnitesOuResteArchive) {
    ASSERT_EQ(models::supprimer_produit(coque), models::Suppression::archive);
    ASSERT_EQ(models::supprimer_produit(chargeur), models::Suppression::archive);
    const auto etat = retours::etat_retours(vente);
    EXPECT_TRUE(etat.lignes.at(0).archive);
    EXPECT_TRUE(etat.lignes.at(1).archive);

    // The coque, put back on the shelf, leaves the archive and goes from 8 to 9. The charger, not
    // restocked, stays archived at 4.
    retours::enregistrer_retour(vente, {{ligne_coque, 1, true}, {ligne_chargeur, 1, false}},
                                "Espèces");
    EXPECT_FALSE(models::produit_par_id(coque)->archive);
    EXPECT_EQ(stock(coque), 9);
    EXPECT_TRUE(models::produit_par_id(chargeur)->archive);
    EXPECT_EQ(stock(chargeur), 4);
    EXPECT_FALSE(retours::etat_retours(vente).lignes.at(0).archive);
}

TEST_F(Retours, RemisEnStockOuDefectueux) {
    // The third entry has quantity 0 and is dropped. "Ne charge plus" is the motif of the return
    // itself.
    auto [id, total] = retours::enregistrer_retour(
        vente, {{ligne_coque, 1, true}, {ligne_chargeur, 1, false}, {ligne_coque, 0}}, "Carte",
        "awa", "Ne charge plus");
    EXPECT_EQ(total, 8500);
    // The coque is back on the shelf with its movement; the faulty charger is not.
    EXPECT_EQ(stock(coque), 9);
    EXPECT_EQ(stock(chargeur), 4);
    // One "entree" movement of 1 for the coque, dated at the return time. The count below shows
    // the faulty charger added no movement.
    auto mouvements = inventory::historique_mouvements(coque);
    ASSERT_FALSE(mouvements.empty());
    EXPECT_EQ(mouvements[0].type, "entree");
    EXPECT_EQ(mouvements[0].quantite, 1);
    EXPECT_EQ(mouvements[0].motif, "Retour vente #" + std::to_string(vente));
    EXPECT_EQ(mouvements[0].date, "2026-05-10T11:00:00");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements WHERE motif LIKE 'Retour%'"), 1);

    auto d = retours::detail_retour(id);
    ASSERT_TRUE(d.retour);
    EXPECT_EQ(d.retour->sale_id, vente);
    EXPECT_EQ(d.retour->date, "2026-05-10T11:00:00");
    EXPECT_EQ(d.retour->vendeur, "awa");
    EXPECT_EQ(d.retour->mode_remboursement, "Carte");
    EXPECT_EQ(d.retour->motif, "Ne charge plus");
    EXPECT_EQ(d.retour->total, 8500);
    ASSERT_EQ(d.lignes.size(), 2u);  // the line of quantity 0 is left out
    EXPECT_EQ(d.lignes[0].nom, "Coque");
    EXPECT_TRUE(d.lignes[0].remis_en_stock);
    // Only the line kept off the shelf gets a motif of its own, which names the sale.
    EXPECT_FALSE(d.lignes[0].motif);
    EXPECT_EQ(d.lignes[1].prix_unitaire, 6000);
    EXPECT_FALSE(d.lignes[1].remis_en_stock);
    EXPECT_EQ(d.lignes[1].motif, "Retour défectueux vente #" + std::to_string(vente));
    // One coque remains unreturned, so the sale is not fully returned. An id that was never used
    // gives an empty retour.
    EXPECT_FALSE(retours::etat_retours(vente).entierement_retournee());
    EXPECT_FALSE(retours::detail_retour(id + 1).retour);
}

TEST_F(Retours, UnProduitRetourneSArchiveAvecSesLignes) {
    retours::enregistrer_retour(vente, {{ligne_coque, 1}}, "Espèces");
    EXPECT_EQ(models::supprimer_produit(coque), models::Suppression::archive);
    EXPECT_TRUE(models::produit_par_id(coque)->archive);
    // The return keeps its lines and its refunded total, as the sale keeps its own.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM return_items"), 1);
    // compter returns the single value of the query, here the one return's total.
    EXPECT_EQ(compter("SELECT total FROM sale_returns"), 2500);
}

// The day of the sale: a partial return the same afternoon; the next day: a faulty
// charger brought back, and a new sale.
TEST_F(Retours, ChiffresNetsDesRetoursALeurPropreDate) {
    retours::enregistrer_retour(vente, {{ligne_coque, 1}}, "Espèces", "awa");
    {
        // On the 10th the revenue is 11000 − 2500 = 8500 and the cost 7600 − 1800 = 5800. The
        // profit is 2700, and 2700 / 8500 = 31.76 % is rounded to 31.8.
        auto jour = reports::rapport_journee("2026-05-10");
        EXPECT_EQ(jour.nb_ventes, 1);
        EXPECT_EQ(jour.ca_total, 11000 - 2500);
        EXPECT_EQ(jour.cout_total, 7600 - 1800);
        EXPECT_EQ(jour.benefice, 2700);
        EXPECT_EQ(jour.taux_marge, 31.8);
        EXPECT_EQ(jour.nb_retours, 1);
        EXPECT_EQ(jour.montant_retours, 2500);
        ASSERT_EQ(jour.par_paiement.size(), 1u);
        EXPECT_EQ(jour.par_paiement[0].ca, 8500);
        ASSERT_EQ(jour.par_vendeur.size(), 1u);
        EXPECT_EQ(jour.par_vendeur[0].vendeur, "admin");
        EXPECT_EQ(jour.par_vendeur[0].ca, 8500);
        ASSERT_EQ(jour.top_articles.size(), 2u);
        EXPECT_EQ(jour.top_articles[0].nom, "Coque");  // 2 - 1 ties with the charger
        EXPECT_EQ(jour.top_articles[0].qte, 1);
        // The coque's net line is 1 unit, with a profit of 2500 − 1800 = 700.
        EXPECT_EQ(jour.top_articles[0].benefice, 700);

        auto m = reports::marge_periode("2026-05-10", "2026-05-10");
        EXPECT_EQ(m.ca, 8500);
        EXPECT_EQ(m.cout, 5800);
        EXPECT_EQ(m.benefice, 2700);
        EXPECT_EQ(m.taux, 31.8);
        ASSERT_EQ(m.par_produit.size(), 2u);
        EXPECT_EQ(m.par_produit[0].nom, "Chargeur");
        EXPECT_EQ(m.par_produit[1].qte, 1);
        EXPECT_EQ(m.par_produit[1].ca, 2500);
        EXPECT_EQ(m.par_produit[1].cout, 1800);

        // ventes_du_jour uses the pinned clock's day, here the 10th at 11:00, and is already net
        // of the return.
        auto cartes = sales::ventes_du_jour();
        EXPECT_EQ(cartes.nombre, 1);
        EXPECT_EQ(cartes.chiffre_affaires, 8500);
    }

    horloge::fixer("2026-05-11T10:00:00");
    sales::finaliser_vente({{coque, 1, 2500}}, "Espèces", "awa");
    retours::enregistrer_retour(vente, {{ligne_chargeur, 1, false}}, "Carte", "awa");
    {
        // The charger's refund falls on the 11th and on its sale's seller; its cost stays.
        auto jour = reports::rapport_journee("2026-05-11");
        EXPECT_EQ(jour.nb_ventes, 1);
        EXPECT_EQ(jour.ca_total, 2500 - 6000);
        EXPECT_EQ(jour.cout_total, 1800);
        EXPECT_EQ(jour.benefice, -5300);
        EXPECT_EQ(jour.nb_retours, 1);
        ASSERT_EQ(jour.retours_par_mode.size(), 1u);
        EXPECT_EQ(jour.retours_par_mode[0].mode, "Carte");
        EXPECT_EQ(jour.retours_par_mode[0].ca, 6000);
        ASSERT_EQ(jour.par_paiement.size(), 2u);
        EXPECT_EQ(jour.par_paiement[0].mode, "Espèces");
        EXPECT_EQ(jour.par_paiement[0].ca, 2500);
        // The refund mode, Carte, gets a row with 0 sales and −6000.
        EXPECT_EQ(jour.par_paiement[1].mode, "Carte");
        EXPECT_EQ(jour.par_paiement[1].nb, 0);
        EXPECT_EQ(jour.par_paiement[1].ca, -6000);
        ASSERT_EQ(jour.par_vendeur.size(), 2u);
        EXPECT_EQ(jour.par_vendeur[0].vendeur, "awa");
        EXPECT_EQ(jour.par_vendeur[1].vendeur, "admin");
        // The refund goes to admin, the seller of the original sale, not to awa who recorded the
        // return.
        EXPECT_EQ(jour.par_vendeur[1].ca, -6000);
        ASSERT_EQ(jour.top_articles.size(), 2u);
        EXPECT_EQ(jour.top_articles[1].nom, "Chargeur");
        EXPECT_EQ(jour.top_articles[1].qte, -1);
        EXPECT_EQ(jour.top_articles[1].cout, 0);
        EXPECT_EQ(jour.top_articles[1].benefice, -6000);

        EXPECT_EQ(sales::ventes_du_jour().chiffre_affaires, -3500);
        // The first day is left as it was.
        EXPECT_EQ(reports::rapport_journee("2026-05-10").ca_total, 8500);

        // Both days: every coque sold but one, the charger given back, its cost lost.
        auto m = reports::marge_periode("2026-05-10", "2026-05-11");
        // Over both days the revenue is 5000 and the cost 3600 + 4000 = 7600. The coque nets 2 + 1
        // − 1 = 2 units. The charger nets 0 units and 0 revenue, but its 4000 cost remains as a
        // loss.
        EXPECT_EQ(m.ca, 11000 + 2500 - 2500 - 6000);
        EXPECT_EQ(m.cout, 7600 + 1800 - 1800);
        ASSERT_EQ(m.par_produit.size(), 2u);
        EXPECT_EQ(m.par_produit[0].nom, "Coque");
        EXPECT_EQ(m.par_produit[0].qte, 2);
        EXPECT_EQ(m.par_produit[1].qte, 0);
        EXPECT_EQ(m.par_produit[1].ca, 0);
        EXPECT_EQ(m.par_produit[1].benefice, -4000);
    }
}

// The end-of-day document and the workbook show the returns, the day's figures net.
TEST_F(Retours, RapportDuJourEtClasseurMontrentLesRetours) {
    // Two returns: one coque restocked with the motif "Taille", and the charger kept off the
    // shelf.
    retours::enregistrer_retour(vente, {{ligne_coque, 1}}, "Espèces", "awa", "Taille");
    retours::enregistrer_retour(vente, {{ligne_chargeur, 1, false}}, "Carte", "awa");

    auto pages = test::lire_pdf(reports::generer_rapport_journee_pdf("2026-05-10"));
    std::vector<std::string> lignes;
    // Here the line's own texte field is read, not its words joined.
    for (const auto& p : pages)
        for (const auto& l : p.lignes)
            lignes.push_back(l.texte);
    // Returns the n lines after the first line equal to titre, or an empty list when the title is
    // missing or fewer than n lines follow it.
    auto apres = [&](const std::string& titre, std::size_t n) {
        auto i = std::find(lignes.begin(), lignes.end(), titre);
        return i == lignes.end() || lignes.end() - i <= static_cast<std::ptrdiff_t>(n)
                   ? std::vector<std::string>{}
                   : std::vector<std::string>(i + 1, i + 1 + static_cast<std::ptrdiff_t>(n));
    };
    // Net revenue on the day: 11000 − 2500 − 6000 = 2500.
    EXPECT_EQ(apres("Nombre de ventes 1", 1),
              std::vector<std::string>{"Chiffre d'affaires 2 500 FCFA"});
    EXPECT_EQ(apres("Retours", 4),
              (std::vector<std::string>{"Mode Nb retours Remboursé", "Carte 1 6 000 FCFA",
                                        "Espèces 1 2 500 FCFA", "Total 2 8 500 FCFA"}));

    // In lire_classeur's map, "#feuilles" lists the sheets joined by "|", "Sheet!Cell" holds
    // type:value, and "Sheet#lignes" counts rows including the header. Retours#lignes is 3: the
    // header plus two returns.
    auto f = test::lire_classeur(reports::exporter_ventes_excel("", "", "retours.xlsx"));
    EXPECT_EQ(f["#feuilles"],
              "Ventes|Détail lignes|Résumé par jour|Retours|Paiements par mode|Paiements|"
              "Inventaires|Espèces en caisse|Créances|Comptes clients|Remises|Ventes sous le "
              "coût|Produits");
    EXPECT_EQ(f["Résumé par jour!C2"], "int:2500");
    EXPECT_EQ(f["Retours#lignes"], "3");
    const std::vector<std::pair<std::string, std::string>> cellules = {
        {"A1", "str:N° retour"},
        {"H1", "str:Remboursé (FCFA)"},
        {"A2", "int:1"},
        {"B2", "datetime:2026-05-10 11:00:00"},
        {"C2", "int:" + std::to_string(vente)},
        {"E2", "str:Coque"},
        {"F2", "int:1"},
        {"H2", "int:2500"},
        {"I2", "str:oui"},
        {"J2", "str:Espèces"},
        {"K2", "str:awa"},
        {"L2", "str:Taille"},
        {"E3", "str:Chargeur"},
        {"H3", "int:6000"},
        {"I3", "str:non"},
        {"L3", "NoneType:"}};
    for (const auto& [cellule, valeur] : cellules)
        EXPECT_EQ(f["Retours!" + cellule], valeur) << cellule;

    // A day of returns only has its row in the summary, at minus the refunds.
    horloge::fixer("2026-05-12T10:00:00");
    // The 12th has a return but no sale: its summary row shows 0 and −2500, and the Ventes sheet
    // has only its header.
    auto [id, total] = retours::enregistrer_retour(vente, {{ligne_coque, 1}}, "Espèces");
    auto g = test::lire_classeur(reports::exporter_ventes_excel("2026-05-12", "", "12.xlsx"));
    EXPECT_EQ(g["Résumé par jour!A2"], "datetime:2026-05-12 00:00:00");
    EXPECT_EQ(g["Résumé par jour!B2"], "int:0");
    EXPECT_EQ(g["Résumé par jour!C2"], "int:-2500");
    EXPECT_EQ(g["Ventes#lignes"], "1");
    EXPECT_EQ(g["Retours!A2"], "int:" + std::to_string(id));
}

// A store of an older release: its sale lines carry no frozen cost, and a return of
// them takes back the purchase price the sale's own cost follows.
TEST(RetoursBaseAncienne, UneBaseMigreeAccepteLesRetours) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::MaisonTemp maison;
    // Builds a store in an older format, then init_db migrates it up to migrations::VERSION_CIBLE.
    test::construire_base_ancienne(config::DB_PATH, 4);
    db::init_db();
    EXPECT_EQ(compter("PRAGMA user_version"), migrations::VERSION_CIBLE);
    // The margin of 1 March is kept to show that a return on the 2nd leaves that day's figures as
    // they were.
    const auto avant = reports::marge_periode("2026-03-01", "2026-03-01");

    horloge::fixer("2026-03-02T09:00:00");
    retours::enregistrer_retour(1, {{1, 1}}, "Espèces");
    EXPECT_EQ(models::produit_par_id(1)->quantite, 11);
    auto m = reports::marge_periode("2026-03-02", "2026-03-02");
    EXPECT_EQ(m.ca, -2500);
    EXPECT_EQ(m.cout, -1800);
    auto tout = reports::marge_periode("2026-03-01", "2026-03-02");
    EXPECT_EQ(tout.ca, avant.ca - 2500);
    EXPECT_EQ(tout.cout, avant.cout - 1800);
}

class TicketRetour : public Retours {
protected:
    // Reads each line's own texte field.
    static std::vector<std::string> textes(const test::PagePdf& p) {
        std::vector<std::string> t;
        for (const auto& l : p.lignes)
            t.push_back(l.texte);
        return t;
    }
};

TEST_F(TicketRetour, LignesNegativesRemboursementEtReferenceDeLaVente) {
    // Empty address and phone fields give no lines; the expected list has none.
    config::NOM_BOUTIQUE = "Ma Boutique";
    config::ADRESSE_BOUTIQUE = "";
    config::TEL_BOUTIQUE = "";
    config::PIED_TICKET = "Merci !";
    // Two coques restocked and a faulty charger: 5000 + 6000 = 11000, printed as negative amounts.
    auto [id, total] = retours::enregistrer_retour(
        vente, {{ligne_coque, 2}, {ligne_chargeur, 1, false}}, "Carte", "awa");
    const std::string chemin = retours::generer_ticket_retour(id);
    EXPECT_EQ(chemin, (config::TICKETS_DIR / ("retour_" + std::to_string(id) + ".pdf")).string());

    auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    // The receipt has a fixed width; only its height follows the content.
    EXPECT_NEAR(p.largeur, 164.41, 0.01);
    // The separator is 35 dashes, one per character column. ref is the sale's reference, used in
    // the text and in the QR code.
    const std::string sep(35, '-'), ref = "VENTE-" + std::to_string(vente);
    const std::vector<std::string> attendu = {
        "MA BOUTIQUE",
        sep,
        "RETOUR R-" + std::to_string(id) + " — vente #" + std::to_string(vente),
        "10/05/2026 11:00",
        "Vendeur: awa",
        "Vente d'origine : " + ref,
        sep,
        "Coque -5 000",
        "2 x 2 500",
        "Chargeur -6 000",
        "(défectueux)",
        sep,
        "TOTAL REMBOURSÉ: -11 000 FCFA",
        "Remboursement: Carte",
        sep,
        "Réf. ticket : " + ref,
        sep,
        "Merci !"};
    EXPECT_EQ(textes(p), attendu);
    // As tall as its content: 6 mm of margins, the QR element and 19 lines of 10 pt.
    EXPECT_NEAR(p.hauteur, 6 * pdf::MM + 24 * pdf::MM + 19 * 10, 0.01);
    // Amounts and the total end at the right margin, as on the receipt.
    const double droite = 3 * pdf::MM + 35 * 4.2;
    EXPECT_NEAR(p.lignes[7].droite(), droite, 0.01);
    EXPECT_NEAR(p.lignes[12].droite(), droite, 0.01);
    EXPECT_EQ(p.lignes[12].mots.front().police, "Courier-Bold");
    // Its QR code brings the original sale back at the till.
    EXPECT_EQ(test::decoder_codes(test::rendre_page(chemin, 0, 300)),
              std::vector<std::string>{"QR-Code:" + ref});

    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees ErreurMetier.
    EXPECT_THROW(
        {
            try {
                retours::generer_ticket_retour(id + 1);
            } catch (const ErreurMetier& e) {
                EXPECT_STREQ(e.what(), "Retour introuvable.");
                throw;
            }
        },
        ErreurMetier);
}

}  // namespace

// Refunds are offered in the modes the checkout offers, cash first wherever it stands.
TEST_F(Retours, ModesDeRemboursementConfigures) {
    using V = std::vector<std::string>;
    // The default list in checkout order.
    EXPECT_EQ(retours::modes_remboursement(),
              (V{"Espèces", "Mobile Money", "Carte", "Virement", "Autre"}));
    const auto modes = paiements::lister_modes();
    // By the listing order, index 2 is Carte, 0 is Espèces and 4 is Autre.
    paiements::activer_mode(modes[2].id, false);  // Carte
    paiements::deplacer_mode(modes[0].id, 1);     // Espèces after Mobile Money
    paiements::ajouter_mode("Wave", true);
    paiements::renommer_mode(modes[4].id, "Chèque");
    // The disabled Carte is gone, Autre is renamed in place, and Wave, the new mode, comes last.
    EXPECT_EQ(retours::modes_remboursement(),
              (V{"Espèces", "Mobile Money", "Virement", "Chèque", "Wave"}));
}

namespace {

// The total the return dialog shows while quantities are chosen is the one recorded.
TEST_F(Retours, LeTotalAnnonceEstCeluiEnregistre) {
    const auto etat = retours::etat_retours(vente);
    ASSERT_EQ(etat.lignes.size(), 2u);
    const std::vector<std::int64_t> quantites = {1, 1};  // one coque, the charger
    // montant_retour pairs each state line with the quantity at the same index: 1 × 2500 + 1 ×
    // 6000 = 8500.
    const double annonce = retours::montant_retour(etat.lignes, quantites);
    EXPECT_DOUBLE_EQ(annonce, 8500);
    const double enregistre =
        retours::enregistrer_retour(vente, {{ligne_coque, 1, true}, {ligne_chargeur, 1, true}},
                                    "Espèces")
            .second;
    EXPECT_DOUBLE_EQ(enregistre, annonce);
    // All-zero quantities give 0.
    EXPECT_DOUBLE_EQ(retours::montant_retour(etat.lignes, {0, 0}), 0);
}

}  // namespace
