/*
 * Tests the report functions: the `arrondir` rounding helper, the SQL date filters built by
 * `bornes` and `filtre_du_jour`, and the two reports `marge_periode` and `rapport_journee`. The
 * report tests run on sales seeded through the `AvecVentes` fixture helpers. Each test builds its
 * own products, sales and lines, sometimes detaching a product with `orpheliner`, and then checks
 * totals, costs, profit, margin rates and the sort order of the per-product, per-seller and
 * per-payment lists. The last test builds a store in the old layout, migrates it with
 * `db::init_db`, and then checks that the same reports still work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "base/horloge.h"
#include "core/reports.h"
#include "reports_fixture.h"
#include "support/base_ancienne.h"
#include "support/serveur_pg.h"

using reports::detail::arrondir;

namespace {

TEST(Arrondi, ValeurExacteDuDoubleEtDemiAuPair) {
    struct Cas {
        double valeur;
        int decimales;
        double attendu;
    };
    // Each case is traced against the exact binary value. 0.125, 0.375, 0.25 and 1234.5 are exact
    // halves, so they go to the even digit. 2.675, 0.35 and -5.05 are stored slightly below the
    // half, so they go down. 1e15 + 0.5 is still exact below 2^53, so it rounds to the even 1e15.
    for (const Cas& c : {Cas{0.125, 2, 0.12}, Cas{0.375, 2, 0.38}, Cas{2.675, 2, 2.67},
                         Cas{0.25, 1, 0.2}, Cas{0.35, 1, 0.3}, Cas{100.0 / 300 * 100, 1, 33.3},
                         Cas{-5.05, 1, -5.0}, Cas{1234.5, 0, 1234}, Cas{1e15 + 0.5, 0, 1e15}}) {
        EXPECT_EQ(arrondir(c.valeur, c.decimales), c.attendu) << c.valeur << " à " << c.decimales;
    }
    // A tiny loss rounds to zero, not to a "-0" that would print with its sign.
    EXPECT_FALSE(std::signbit(arrondir(-0.001, 2)));
}

TEST(Bornes, ConditionsEtValeursSelonLesJoursDonnes) {
    using Jour = std::optional<std::string>;
    struct Cas {
        Jour debut, fin;
        std::string where;
        std::vector<std::string> valeurs;
    };
    // Absent and empty days both give no condition. An end day gains "T23:59:59", so the inclusive
    // `<=` on full timestamps still keeps every sale of that day.
    for (const Cas& c : {
             Cas{std::nullopt, std::nullopt, "", {}},
             Cas{"", "", "", {}},
             Cas{"2026-03-01", std::nullopt, " WHERE s.date >= ?", {"2026-03-01"}},
             Cas{std::nullopt, "2026-03-31", " WHERE s.date <= ?", {"2026-03-31T23:59:59"}},
             Cas{"2026-03-01", "", " WHERE s.date >= ?", {"2026-03-01"}},
             Cas{"2026-03-01",
                 "2026-03-31",
                 " WHERE s.date >= ? AND s.date <= ?",
                 {"2026-03-01", "2026-03-31T23:59:59"}},
         }) {
        auto b = reports::detail::bornes(c.debut, c.fin);
        EXPECT_EQ(b.where(), c.where);
        EXPECT_EQ(b.valeurs, c.valeurs);
    }
}

// Keys without wildcards are a range of the date index; others keep a LIKE.
TEST(FiltreDuJour, PlageSeulePourUneCleSansJoker) {
    using reports::detail::filtre_du_jour;
    struct Cas {
        const char* cle;
        const char* where;
        std::vector<std::string> valeurs;
    };
    // The exclusive upper bound is the upper-cased key with its last character raised by one. So
    // '1' becomes '2', '9' becomes ':', and "t1" gives "T1" .. "T2". An empty key, or a key
    // holding `_` or `%`, falls back to a LIKE prefix.
    const std::vector<Cas> cas = {
        {"2026-03-01", " WHERE s.date >= ? AND s.date < ?", {"2026-03-01", "2026-03-02"}},
        {"2026-03-09", " WHERE s.date >= ? AND s.date < ?", {"2026-03-09", "2026-03-0:"}},
        {"2026-03-01t1", " WHERE s.date >= ? AND s.date < ?", {"2026-03-01T1", "2026-03-01T2"}},
        {"", " WHERE UPPER(s.date) LIKE ? || '%'", {""}},
        {"2026-03-0_", " WHERE UPPER(s.date) LIKE ? || '%'", {"2026-03-0_"}},
        {"2026-%", " WHERE UPPER(s.date) LIKE ? || '%'", {"2026-%"}},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(filtre_du_jour(c.cle).where(), c.where) << c.cle;
        EXPECT_EQ(filtre_du_jour(c.cle).valeurs, c.valeurs) << c.cle;
    }
}

// Fixture alias only: each `TEST_F` below gets the `AvecVentes` helpers and a fresh store.
class MargePeriode : public test::AvecVentes {};

TEST_F(MargePeriode, BornesDeLaPeriodeIncluentLeJourEntier) {
    std::int64_t p = produit("ACC-0001", "Coque", 0);
    // Distinct amounts tell which sales were kept.
    vente_simple("2026-03-09T23:59:59", p, 1, 1);
    // The sales sit on both sides of each midnight around the 10th, so an off-by-one-day bound
    // changes the sum.
    vente_simple("2026-03-10T00:00:00", p, 1, 10);
    vente_simple("2026-03-10T23:59:59", p, 1, 100);
    vente_simple("2026-03-11T00:00:00", p, 1, 1000);

    using Jour = std::optional<std::string>;
    // With amounts 1, 10, 100 and 1000, the 10th alone gives 10 + 100 = 110. From the 10th gives
    // 1110, and up to the 10th gives 111. A start after the end gives an empty period and 0.
    for (auto [debut, fin, ca] : {std::tuple<Jour, Jour, double>{"2026-03-10", "2026-03-10", 110},
                                  {"2026-03-10", std::nullopt, 1110},
                                  {std::nullopt, "2026-03-10", 111},
                                  {std::nullopt, std::nullopt, 1111},
                                  {"", "", 1111},
                                  {"2026-03-11", "2026-03-10", 0}}) {
        EXPECT_EQ(reports::marge_periode(debut, fin).ca, ca)
            << debut.value_or("-") << " .. " << fin.value_or("-");
    }
}

TEST_F(MargePeriode, CoutFigeSinonPrixAchatDuMoment) {
    struct Cas {
        double cout_fige, prix_achat, cout_attendu;
    };
    std::int64_t n = 0;
    // The loop uses one product and one day per case. A frozen line cost of 250 wins over a
    // purchase price of 300. A cost of 0 counts as not frozen and reads the product's price, and 0
    // with no price stays 0.
    for (const Cas& c : {Cas{250, 300, 250}, Cas{0, 300, 300}, Cas{0, 0, 0}}) {
        std::string jour = "2026-04-0" + std::to_string(++n);
        std::int64_t p = produit("ACC-" + std::to_string(n), "Article", c.prix_achat);
        vente_simple(jour + "T10:00:00", p, 1, 1000, c.cout_fige);
        auto m = reports::marge_periode(jour, jour);
        EXPECT_EQ(m.cout, c.cout_attendu) << c.cout_fige << "/" << c.prix_achat;
        EXPECT_EQ(m.benefice, 1000 - c.cout_attendu);
    }
    // Without a frozen cost the line follows the purchase price as it changes.
    executer("UPDATE products SET prix_achat = 350 WHERE sku = 'ACC-2'");
    // The day-2 line had no frozen cost, so it reads the new price of 350. The day-1 line keeps
    // its frozen 250.
    EXPECT_EQ(reports::marge_periode("2026-04-02", "2026-04-02").cout, 350);
    EXPECT_EQ(reports::marge_periode("2026-04-01", "2026-04-01").cout, 250);
}

TEST_F(MargePeriode, BeneficeEtTauxDesValeursArrondies) {
    struct Cas {
        double ca, cout, benefice, taux;
    };
    std::int64_t n = 0;
    // Profit and rate come from the rounded amounts. For example, 100 / 300 * 100 = 33.33 gives
    // 33.3, and 1 / 400 * 100 = 0.25 gives 0.2. A turnover of 0 gives a rate of 0. A turnover of
    // 0.125 rounds to 0.12, so the profit is 0.12 and the rate is 100.
    for (const Cas& c : {Cas{300, 200, 100, 33.3}, Cas{400, 399, 1, 0.2}, Cas{0, 150, -150, 0.0},
                         Cas{100, 105, -5, -5.0}, Cas{0.125, 0, 0.12, 100.0}}) {
        std::string jour = "2026-05-0" + std::to_string(++n);
        std::int64_t p = produit("ACC-" + std::to_string(n), "Article", 0);
        vente_simple(jour + "T10:00:00", p, 1, c.ca, c.cout);
        auto m = reports::marge_periode(jour, jour);
        EXPECT_EQ(m.ca, arrondir(c.ca, 2));
        EXPECT_EQ(m.benefice, c.benefice) << c.ca << " - " << c.cout;
        EXPECT_EQ(m.taux, c.taux) << c.ca << " - " << c.cout;
        ASSERT_EQ(m.par_produit.size(), 1u);
        // The single per-product row must carry the same profit and rate as the period totals.
        EXPECT_EQ(m.par_produit[0].benefice, c.benefice);
        EXPECT_EQ(m.par_produit[0].taux, c.taux);
    }
}

TEST_F(MargePeriode, ProduitsParBeneficeEtLigneSansProduitIgnoree) {
    std::int64_t a = produit("ACC-A", "Petit", 0);
    std::int64_t b = produit("ACC-B", "Grand", 0);
    std::int64_t c = produit("ACC-C", "Supprimé", 0);
    // The stored sale total of 5000 plays no part here: the margin is summed from the lines only.
    std::int64_t v = vente("2026-03-01T09:00:00", 5000);
    ligne(v, a, 1, 150, 100);  // profit 50
    ligne(v, b, 2, 100, 40);   // profit 120
    ligne(v, a, 3, 10, 0);     // same product, another line
    ligne(v, c, 1, 4000, 1000);
    orpheliner(c);

    // The line of the detached product drops out. A is 150 + 30 = 180 with a cost of 100 and a
    // profit of 80, giving 44.4 %. B is 2 × 100 with a cost of 2 × 40 and a profit of 120, so it
    // sorts first.
    auto m = reports::marge_periode();
    EXPECT_EQ(m.ca, 150 + 200 + 30);
    EXPECT_EQ(m.cout, 100 + 80);
    ASSERT_EQ(m.par_produit.size(), 2u);
    EXPECT_EQ(m.par_produit[0].sku, "ACC-B");
    EXPECT_EQ(m.par_produit[0].nom, "Grand");
    EXPECT_EQ(m.par_produit[0].qte, 2);
    EXPECT_EQ(m.par_produit[0].benefice, 120);
    EXPECT_EQ(m.par_produit[1].sku, "ACC-A");
    EXPECT_EQ(m.par_produit[1].qte, 4);
    EXPECT_EQ(m.par_produit[1].ca, 180);
    EXPECT_EQ(m.par_produit[1].benefice, 80);
    EXPECT_EQ(m.par_produit[1].taux, 44.4);
}

// The period holds no sale, so every total stays at zero, the rate is 0 rather than a division by
// zero, and no product row appears.
TEST_F(MargePeriode, PeriodeSansVente) {
    auto m = reports::marge_periode("2020-01-01", "2020-12-31");
    EXPECT_EQ(m.ca, 0);
    EXPECT_EQ(m.cout, 0);
    EXPECT_EQ(m.benefice, 0);
    EXPECT_EQ(m.taux, 0.0);
    EXPECT_TRUE(m.par_produit.empty());
}

// Same fixture as `MargePeriode`, kept as a separate suite for the daily report.
class RapportJournee : public test::AvecVentes {};

TEST_F(RapportJournee, JourSansVente) {
    auto r = reports::rapport_journee("2026-03-01");
    EXPECT_EQ(r.date, "2026-03-01");
    EXPECT_EQ(r.nb_ventes, 0);
    EXPECT_EQ(r.ca_total, 0);
    EXPECT_EQ(r.cout_total, 0);
    EXPECT_EQ(r.benefice, 0);
    EXPECT_EQ(r.taux_marge, 0.0);
    EXPECT_TRUE(r.par_vendeur.empty());
    EXPECT_TRUE(r.par_paiement.empty());
    EXPECT_TRUE(r.top_articles.empty());
}

TEST_F(RapportJournee, ChiffresVendeursPaiementsEtLigneSansProduit) {
    std::int64_t a = produit("ACC-A", "Coque", 200);
    std::int64_t gone = produit("ACC-X", "Retiré", 0);
    std::int64_t v1 = vente("2026-03-01T09:00:00", 1000, "Espèces", "marie");
    ligne(v1, a, 2, 500, 300);
    std::int64_t v2 = vente("2026-03-01T10:00:00", 3000, std::nullopt, std::nullopt);
    // Both this line and `v3`'s sale are near the day's edges. 23:59:59 is still counted, while
    // the 2nd at midnight is not.
    ligne(v2, a, 1, 1000, 0);  // cost falls back on the purchase price: 200
    ligne(v2, gone, 1, 2000, 1500);
    std::int64_t v3 = vente("2026-03-01T23:59:59", 500, "Carte", std::nullopt);
    ligne(v3, a, 1, 500, 300);
    vente_simple("2026-03-02T00:00:00", a, 9, 1000, 100);  // another day
    orpheliner(gone);

    auto r = reports::rapport_journee("2026-03-01");
    // The sale keeps its stored total though one of its lines has lost its product.
    EXPECT_EQ(r.nb_ventes, 3);
    EXPECT_EQ(r.ca_total, 4500);
    // The costs are 2 × 300, then 200 from the purchase price, then 300. The detached line's 1500
    // is left out, but the sales' stored totals 1000 + 3000 + 500 still form the turnover.
    EXPECT_EQ(r.cout_total, 600 + 200 + 300);
    EXPECT_EQ(r.benefice, 3400);
    // The rate is 3400 / 4500 × 100 = 75.56, which rounds to 75.6.
    EXPECT_EQ(r.taux_marge, 75.6);

    // A sale with no seller falls under "(inconnu)". Sellers are ordered by turnover, so 3000 +
    // 500 = 3500 comes before marie's 1000.
    ASSERT_EQ(r.par_vendeur.size(), 2u);
    EXPECT_EQ(r.par_vendeur[0].vendeur, "(inconnu)");
    EXPECT_EQ(r.par_vendeur[0].nb, 2);
    EXPECT_EQ(r.par_vendeur[0].ca, 3500);
    EXPECT_EQ(r.par_vendeur[1].vendeur, "marie");

    // A sale with no mode shows "?". The modes are ordered by amount: 3000, then 1000, then 500.
    ASSERT_EQ(r.par_paiement.size(), 3u);
    EXPECT_EQ(r.par_paiement[0].mode, "?");
    EXPECT_EQ(r.par_paiement[0].ca, 3000);
    EXPECT_EQ(r.par_paiement[1].mode, "Espèces");
    EXPECT_EQ(r.par_paiement[2].mode, "Carte");

    ASSERT_EQ(r.top_articles.size(), 1u);
    EXPECT_EQ(r.top_articles[0].sku, "ACC-A");
    // The top article adds up its three lines that day: quantities 2 + 1 + 1, turnover 1000 + 1000
    // + 500, and cost 600 + 200 + 300.
    EXPECT_EQ(r.top_articles[0].qte, 4);
    EXPECT_EQ(r.top_articles[0].ca, 2500);
    EXPECT_EQ(r.top_articles[0].cout, 1100);
    EXPECT_EQ(r.top_articles[0].benefice, 1400);
}

TEST_F(RapportJournee, DixArticlesLesPlusVendusSommesNonArrondies) {
    for (int i = 1; i <= 12; ++i) {
        std::int64_t p = produit("ACC-" + std::to_string(i), "Article " + std::to_string(i), 0);
        // Product i sells i units, so ranking by quantity keeps products 12 down to 3 and drops 1
        // and 2.
        vente_simple("2026-03-01T12:00:00", p, i, 0.125, 0);
    }
    auto r = reports::rapport_journee("2026-03-01");
    ASSERT_EQ(r.top_articles.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(r.top_articles[k].qte, 12 - std::int64_t(k));
    // 1 x 0.125 is not among them; the last kept is 3 x 0.125 = 0.375, rounded only in
    // its profit.
    EXPECT_EQ(r.top_articles[9].ca, 0.375);
    EXPECT_EQ(r.top_articles[9].benefice, 0.38);
}

TEST_F(RapportJournee, CleDuJourEstUnPrefixeLike) {
    std::int64_t p = produit("ACC-1", "Coque", 0);
    vente_simple("2026-03-01T10:00:00", p, 1, 1);
    vente_simple("2026-03-02T10:00:00", p, 1, 10);
    vente_simple("2026-03-15T10:00:00", p, 1, 100);
    vente_simple("2026-04-01T10:00:00", p, 1, 1000);
    // The key is matched as a prefix with LIKE wildcards, upper-cased. "2026-03" gives 1 + 10 +
    // 100, "2026-03-0_" gives the 1st and 2nd, and "2026-%-01" gives the 1st of March and the 1st
    // of April. "2026-3-1" lacks the zero padding and matches nothing.
    struct Cas {
        std::string cle;
        std::int64_t nb;
        double ca;
    };
    for (const Cas& c :
         {Cas{"2026-03-01", 1, 1}, Cas{"2026-03", 3, 111}, Cas{"", 4, 1111},
          Cas{"2026-03-0_", 2, 11}, Cas{"2026-%-01", 2, 1001}, Cas{"2026-03-01t10", 1, 1},
          Cas{"2026-3-1", 0, 0}, Cas{"n'importe quoi", 0, 0}}) {
        auto r = reports::rapport_journee(c.cle);
        // The report echoes the key as given, even when it is a pattern or matches no sale.
        EXPECT_EQ(r.date, c.cle);
        EXPECT_EQ(r.nb_ventes, c.nb) << c.cle;
        EXPECT_EQ(r.ca_total, c.ca) << c.cle;
    }
}

TEST_F(RapportJournee, SansCleAujourdhui) {
    std::int64_t p = produit("ACC-1", "Coque", 0);
    vente_simple("2026-06-15T08:00:00", p, 1, 700);
    // With no key, the report uses the date part of the clock, which is pinned to the sale's day
    // here.
    horloge::fixer("2026-06-15T19:30:00");
    auto r = reports::rapport_journee();
    EXPECT_EQ(r.date, "2026-06-15");
    EXPECT_EQ(r.ca_total, 700);
}

// A store written by the first release, migrated at start-up: no frozen cost, no seller.
class BaseMigree : public test::AvecMaison {};

TEST_F(BaseMigree, AnalysesSuiventLePrixAchatEtVendeurInconnu) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    // A store in the old layout is written at the configured path, then opened through
    // `db::init_db` so that its migration runs first.
    test::construire_base_ancienne(config::DB_PATH, 0);
    db::init_db();

    auto m = reports::marge_periode("2026-03-01", "2026-03-01");
    EXPECT_EQ(m.ca, 12500);
    // With no frozen costs, each line reads its product's purchase price, giving 8500 in all. The
    // profit is 12500 - 8500 = 4000, and 4000 / 12500 gives 32 %.
    EXPECT_EQ(m.cout, 2 * 1800 + 900 + 4000);
    EXPECT_EQ(m.benefice, 4000);
    EXPECT_EQ(m.taux, 32.0);
    ASSERT_EQ(m.par_produit.size(), 3u);
    EXPECT_EQ(m.par_produit[0].sku, "ACC-0003");  // 6000 - 4000
    EXPECT_EQ(m.par_produit[1].sku, "ACC-0001");  // 5000 - 2 x 1800

    auto r = reports::rapport_journee("2026-03-01");
    EXPECT_EQ(r.nb_ventes, 2);
    EXPECT_EQ(r.ca_total, 12500);
    EXPECT_EQ(r.cout_total, 8500);
    ASSERT_EQ(r.par_vendeur.size(), 1u);
    EXPECT_EQ(r.par_vendeur[0].vendeur, "(inconnu)");
    EXPECT_EQ(r.par_vendeur[0].nb, 2);
    ASSERT_EQ(r.par_paiement.size(), 2u);
    EXPECT_EQ(r.par_paiement[0].mode, "Carte");
    EXPECT_EQ(r.top_articles[0].sku, "ACC-0001");
    EXPECT_EQ(r.top_articles[0].qte, 2);
}

}  // namespace
