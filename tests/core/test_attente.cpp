/*
 * Tests for parking a cart as a waiting ticket and taking it back later. mettre_en_attente stores
 * a cart with a label, an optional seller and a till. lister_tickets and nombre_tickets read what
 * is parked. reprendre deletes the ticket and returns its lines re-read against current prices and
 * stock, with one note per change. supprimer_ticket is refused to non-administrators. The fixture
 * fixes the clock and creates four products, so stored dates, totals and ages are known in
 * advance. One test races two threads on one ticket and expects exactly one of them to get it.
 */
#include "core/attente.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/maison.h"

namespace {

// "Coque" 2 500 (8 in stock), "Câble" 1 500 (5), "Écouteurs" 9 000 (3), "Support" 4 000 (2).
class Attente : public test::AvecBase {
protected:
    Attente() {
        // The clock is fixed before any ticket is parked, so every ticket's stored date is
        // "2026-05-10T09:00:00", which the listing and age() are checked against.
        horloge::fixer("2026-05-10T09:00:00");
        coque = nouveau("Coque", 2500, 8);
        cable = nouveau("Câble", 1500, 5);
        ecouteurs = nouveau("Écouteurs", 9000, 3);
        support = nouveau("Support", 4000, 2);
    }

    static std::int64_t nouveau(const std::string& nom, double prix, std::int64_t stock) {
        // The purchase price is half the selling price, e.g. 2 500 sells and 1 250 buys; only the
        // new product's id is kept from creer_produit's result.
        return models::creer_produit(nom, std::nullopt, "", "", prix / 2, prix, stock).first;
    }
    static void mettre(panier::Panier& cart, std::int64_t id, std::int64_t n) {
        // An ASSERT in a void helper only leaves the helper, so the test goes on after a failed
        // add; any result but Ajout::ajoute fails it.
        ASSERT_EQ(cart.ajouter(*models::produit_par_id(id), n), panier::Panier::Ajout::ajoute);
    }
    // Returns the ErreurMetier's message, or an empty string when the action throws nothing; other
    // exceptions are not caught here.
    static std::string refus(const std::function<void()>& action) {
        try {
            action();
        } catch (const ErreurMetier& e) {
            return e.what();
        }
        return "";
    }

    // Product ids, set by the constructor before each test.
    std::int64_t coque = 0, cable = 0, ecouteurs = 0, support = 0;
};

TEST_F(Attente, UnTicketGardeSonPanierEtSaCaisseJusquALaReprise) {
    panier::Panier cart;
    mettre(cart, coque, 2);
    mettre(cart, cable, 1);
    // The label is passed with blanks around it; the listing shows it trimmed.
    const auto id = attente::mettre_en_attente(cart, "  client au téléphone ", "awa", "Caisse 2");

    // Moving the clock twelve minutes leaves the ticket's date at 09:00, so age() measures 09:00
    // to 09:12.
    horloge::fixer("2026-05-10T09:12:00");
    auto liste = attente::lister_tickets();
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].id, id);
    EXPECT_EQ(liste[0].libelle, "client au téléphone");
    EXPECT_EQ(liste[0].vendeur, "awa");
    EXPECT_EQ(liste[0].caisse, "Caisse 2");
    EXPECT_EQ(liste[0].date, "2026-05-10T09:00:00");
    // 2 × 2 500 + 1 × 1 500 = 6 500, and 2 + 1 = 3 articles.
    EXPECT_DOUBLE_EQ(liste[0].total, 6500);
    EXPECT_EQ(liste[0].articles, 3);
    EXPECT_EQ(attente::age(liste[0].date, horloge::maintenant_iso()), "il y a 12 min");

    attente::Reprise r = attente::reprendre(id);
    EXPECT_EQ(r.ticket.libelle, "client au téléphone");
    EXPECT_TRUE(r.notes.empty());
    ASSERT_EQ(r.entrees.size(), 2u);
    EXPECT_EQ(r.entrees[0].produit.id, coque);
    EXPECT_EQ(r.entrees[0].quantite, 2);
    EXPECT_EQ(r.entrees[1].produit.id, cable);
    EXPECT_EQ(r.entrees[1].quantite, 1);
    // Nothing was reserved, and the ticket is gone from the store.
    EXPECT_EQ(models::produit_par_id(coque)->quantite, 8);
    EXPECT_EQ(attente::nombre_tickets(), 0);
    // The first reprendre deleted the ticket, so a second one on the same id raises ErreurMetier.
    EXPECT_EQ(refus([&] { attente::reprendre(id); }),
              "Ce ticket n'est plus en attente : une autre caisse vient sans doute de le "
              "reprendre.");
}

TEST_F(Attente, RefusesAvantToutEcrit) {
    panier::Panier vide;
    EXPECT_EQ(refus([&] { attente::mettre_en_attente(vide, "", "awa", "Caisse 1"); }),
              "Le panier est vide : il n'y a rien à mettre en attente.");
    panier::Panier cart;
    mettre(cart, coque, 1);
    // Sixty-one ASCII letters are one over the sixty-character limit.
    EXPECT_EQ(
        refus([&] { attente::mettre_en_attente(cart, std::string(61, 'x'), "awa", "Caisse 1"); }),
        "Le libellé du ticket ne peut dépasser 60 caractères.");
    // Sixty accented letters are sixty characters, not their bytes.
    std::string soixante;
    for (int i = 0; i < 60; ++i)
        soixante += "é";
    // Sixty "é" are 120 bytes in UTF-8 yet accepted, so the limit counts characters.
    EXPECT_NO_THROW(attente::mettre_en_attente(cart, soixante, "awa", "Caisse 1"));
    EXPECT_EQ(attente::nombre_tickets(), 1);
}

TEST_F(Attente, LaRepriseRelitPrixEtStockEtDitCeQuiAChange) {
    panier::Panier cart;
    mettre(cart, coque, 2);
    mettre(cart, cable, 4);
    mettre(cart, ecouteurs, 1);
    mettre(cart, support, 1);
    const auto id = attente::mettre_en_attente(cart, "Moussa", "awa", "Caisse 1");

    // Meanwhile: the case's price rises, another customer buys three cables and both
    // stands, and the earphones leave the catalogue after a sale.
    models::modifier_produit(coque, {{"prix_vente", 3000.0}});
    // After this sale the cable has 5 − 3 = 2 left, the stand 2 − 2 = 0, and the earphones 3 − 1 =
    // 0 before being deleted.
    sales::finaliser_vente({{cable, 3, 1500}, {support, 2, 4000}, {ecouteurs, 1, 9000}});
    models::supprimer_produit(ecouteurs);

    attente::Reprise r = attente::reprendre(id);
    ASSERT_EQ(r.entrees.size(), 2u);
    EXPECT_EQ(r.entrees[0].produit.id, coque);
    EXPECT_DOUBLE_EQ(r.entrees[0].produit.prix_vente, 3000);
    EXPECT_EQ(r.entrees[0].quantite, 2);
    EXPECT_EQ(r.entrees[1].produit.id, cable);
    EXPECT_EQ(r.entrees[1].quantite, 2);
    // The notes follow the ticket's line order, dropped lines included: a new price is kept with a
    // note, a quantity above stock is cut to it, and a deleted or out-of-stock product is removed.
    EXPECT_EQ(r.notes, (std::vector<std::string>{
                           "« Coque » : prix passé de 2 500 FCFA à 3 000 FCFA.",
                           "« Câble » : quantité ramenée de 4 à 2 (stock).",
                           "« Écouteurs » n'est plus en vente : retiré du ticket.",
                           "« Support » est en rupture de stock : retiré du ticket.",
                       }));
}

TEST_F(Attente, UnProduitSupprimeNEmpecheNiLaSuppressionNiLaReprise) {
    panier::Panier cart;
    mettre(cart, support, 1);
    mettre(cart, coque, 1);
    // The seller is absent here, which parking accepts.
    const auto id = attente::mettre_en_attente(cart, "", std::nullopt, "Caisse 1");
    // Never sold: deleted outright, its parked line loses the link but keeps its name.
    EXPECT_EQ(models::supprimer_produit(support), models::Suppression::supprime);
    attente::Reprise r = attente::reprendre(id);
    ASSERT_EQ(r.entrees.size(), 1u);
    EXPECT_EQ(r.entrees[0].produit.id, coque);
    EXPECT_EQ(r.notes,
              std::vector<std::string>{"« Support » n'est plus en vente : retiré du ticket."});
}

TEST_F(Attente, DeuxCaissesReprennentLeMemeTicketUneSeuleLObtient) {
    // Five tries give the race several chances to collide; each try parks a fresh ticket.
    for (int essai = 0; essai < 5; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        panier::Panier cart;
        mettre(cart, coque, 1);
        const auto id = attente::mettre_en_attente(cart, "", "awa", "Caisse 1");
        std::latch depart(2);
        std::atomic<int> obtenus = 0, refuses = 0;
        std::vector<std::string> autres(2);
        std::vector<std::thread> caisses;
        for (int i = 0; i < 2; ++i)
            caisses.emplace_back([&, i] {
                // The latch holds both threads until both have arrived, so their reprendre calls
                // start together.
                depart.arrive_and_wait();
                try {
                    // Only a resume returning the single parked line counts as obtained.
                    if (attente::reprendre(id).entrees.size() == 1)
                        ++obtenus;
                } catch (const ErreurMetier&) {
                    ++refuses;
                } catch (const std::exception& e) {
                    // Any exception other than ErreurMetier is kept so the failing expectations
                    // print it.
                    autres[i] = e.what();
                }
            });
        for (auto& c : caisses)
            c.join();
        EXPECT_EQ(obtenus, 1) << autres[0] << autres[1];
        EXPECT_EQ(refuses, 1) << autres[0] << autres[1];
        EXPECT_EQ(attente::nombre_tickets(), 0);
    }
}

TEST_F(Attente, SeulUnAdministrateurSupprimeUnTicket) {
    panier::Panier cart;
    mettre(cart, coque, 1);
    const auto id = attente::mettre_en_attente(cart, "", "awa", "Caisse 1");
    auth::Utilisateur caissier{2, "awa", "vendeur"};
    auth::Utilisateur admin{1, "admin", "admin"};
    EXPECT_EQ(refus([&] { attente::supprimer_ticket(id, caissier); }),
              "Seul un administrateur peut supprimer un ticket en attente.");
    EXPECT_EQ(attente::nombre_tickets(), 1);
    attente::supprimer_ticket(id, admin);
    EXPECT_EQ(attente::nombre_tickets(), 0);
    // The ticket is already deleted, so deleting it again raises an ErreurMetier with some
    // message.
    EXPECT_FALSE(refus([&] { attente::supprimer_ticket(id, admin); }).empty());
}

TEST(AgeTicket, DitDepuisQuandIlAttend) {
    struct Cas {
        const char* maintenant;
        const char* attendu;
    };
    // From a 09:00 ticket: 40 s is "à l'instant", 59 min stays in minutes, 65 min gives hours with
    // two-digit minutes, 23 h 59 is still hours, and 72 h gives days.
    for (const Cas c :
         {Cas{"2026-05-10T09:00:40", "à l'instant"}, Cas{"2026-05-10T09:59:00", "il y a 59 min"},
          Cas{"2026-05-10T10:05:00", "il y a 1 h 05"}, Cas{"2026-05-11T08:59:00", "il y a 23 h 59"},
          Cas{"2026-05-13T09:00:00", "il y a 3 j"}}) {
        EXPECT_EQ(attente::age("2026-05-10T09:00:00", c.maintenant), c.attendu) << c.maintenant;
    }
}

}  // namespace
