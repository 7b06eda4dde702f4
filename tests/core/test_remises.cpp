/*
 * Tests discounts from the cart down to the stored sale, refunds and reports, on the test database
 * provided by test::AvecBase. The fixture pins the clock, creates three products and two users.
 * Carts are built with panier_de and sold in cash through vendre, which passes the cart's
 * conditions and an optional administrator authorisation to sales::finaliser_vente. refus turns a
 * business error into its message, so refusals are checked by their exact text. The cases cover
 * how ticket discounts are split, role limits, sales below cost, wholesale prices, refunds,
 * reports and reading typed discounts.
 */
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/auth.h"
#include "core/panier.h"
#include "core/remises.h"
#include "core/reports.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/maison.h"

namespace {

// Returns "(accepté)" when nothing is thrown, so a missing refusal shows up as a text mismatch.
// Errors other than ErreurMetier are not caught and fail the test.
std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErreurMetier& e) {
        return e.what();
    }
    return "(accepté)";
}

using remises::Remise;
// Short names for the two discount kinds used throughout the tables.
constexpr auto MONTANT = Remise::Type::montant;
constexpr auto POURCENT = Remise::Type::pourcentage;

// "Chargeur" 6000 (cost 4000), "Coque" 2500 (cost 1800), "Câble" 1500 (cost 500, wholesale
// 1000); a cashier "awa" and an administrator "patron".
class Remises : public test::AvecBase {
protected:
    // Pins the clock so the sales fall on a known day; the reports test later moves it one day on
    // to split them by date.
    Remises() {
        horloge::fixer("2026-05-10T14:30:00");
        chargeur = produit("Chargeur", 4000, 6000);
        coque = produit("Coque", 1800, 2500);
        cable = produit("Câble", 500, 1500);
        // Only the cable gets a wholesale price, so the wholesale test can show a product without
        // one keeping its normal price.
        models::modifier_produit(cable, {{"prix_gros", 1000.0}});
        auth::creer_utilisateur("awa", "caisse1", "vendeur");
        auth::creer_utilisateur("patron", "secret1", "admin");
    }
    // Resets the decimals, which the centimes case sets to 2.
    ~Remises() override { config::DECIMALES = 0; }

    // Creates the product with a stock of 50 and returns its id. Selling two cases later leaves
    // 48.
    static std::int64_t produit(const std::string& nom, double achat, double vente) {
        return models::creer_produit(nom, std::nullopt, "", "", achat, vente, 50).first;
    }

    panier::Panier panier_de(const std::vector<std::pair<std::int64_t, std::int64_t>>& lignes) {
        panier::Panier p;
        for (const auto& [id, n] : lignes)
            p.ajouter(*models::produit_par_id(id), n);
        return p;
    }

    // The administrator sells by default. Conditions come from the cart (discounts, wholesale),
    // and only the authorisation is added here.
    static std::int64_t vendre(const panier::Panier& p, const std::string& vendeur = "patron",
                               std::optional<remises::Autorisation> autorisation = {}) {
        sales::Conditions c = p.conditions();
        c.autorisation = std::move(autorisation);
        return sales::finaliser_vente(p.lignes_vente(), "Espèces", vendeur, c).first;
    }

public:
    // Ids are public so the case table can name them as &Remises::chargeur.
    std::int64_t chargeur = 0, coque = 0, cable = 0;
};

// Each cart: the lines (product, quantity, discount), the ticket discount, then per line
// the stored catalogue price, line discount, share of the ticket discount and net, and
// the margin the reports read.
TEST_F(Remises, LesLignesGardentPrixCatalogueRemiseEtNet) {
    // A line names its product by member pointer, because the ids exist only once the fixture has
    // run. It is resolved with this->* per case.
    struct Ligne {
        std::int64_t Remises::*produit;
        std::int64_t quantite;
        Remise remise;
    };
    struct Attendu {
        double catalogue, remise, part_ticket, net;
    };
    struct Cas {
        const char* quoi;
        std::int64_t decimales;
        std::vector<Ligne> lignes;
        Remise ticket;
        std::vector<Attendu> attendu;
        double marge;
    };
    // Example, "10 % sur trois unités": 3 × 2500 = 7500, less 750 gives 6750. The cost is 3 × 1800
    // = 5400, so the margin is 1350.
    const std::vector<Cas> cas = {
        {"500 sur une ligne",
         0,
         {{&Remises::chargeur, 1, {MONTANT, 500}}},
         {},
         {{6000, 500, 0, 5500}},
         1500},
        {"10 % sur trois unités",
         0,
         {{&Remises::coque, 3, {POURCENT, 10}}},
         {},
         {{2500, 750, 0, 6750}},
         6750 - 5400},
        // 1000 over 7500 and 1500: 833.33 and 166.67; the step left goes to the second.
        {"1000 sur le ticket, au prorata",
         0,
         {{&Remises::coque, 3, {}}, {&Remises::cable, 1, {}}},
         {MONTANT, 1000},
         {{2500, 0, 833, 6667}, {1500, 0, 167, 1333}},
         8000 - 5900},
        // 12.5 % of 2500 is 312.5: an even 312 at whole francs.
        {"pourcentage arrondi au franc",
         0,
         {{&Remises::coque, 1, {POURCENT, 12.5}}},
         {},
         {{2500, 312, 0, 2188}},
         388},
        // 10.01 over 2500 and 1500 is 1001 steps of 0.01: 625.625 and 375.375; the step
        // left goes to the first, whose rounding lost more.
        {"ticket en centimes",
         2,
         {{&Remises::coque, 1, {}}, {&Remises::cable, 1, {}}},
         {MONTANT, 10.01},
         {{2500, 0, 6.26, 2493.74}, {1500, 0, 3.75, 1496.25}},
         4000 - 10.01 - 2300},
        {"remise de ligne et 5 % du ticket",
         0,
         {{&Remises::chargeur, 1, {MONTANT, 1000}}, {&Remises::coque, 2, {}}},
         {POURCENT, 5},
         // 5 % of 10000 = 500: 5000/10000 and 5000/10000 of it.
         {{6000, 1000, 250, 4750}, {2500, 0, 250, 4750}},
         9500 - 7600},
    };
    // Each case sets its own decimals before the cart is built, so amounts are rounded at the
    // right precision.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        config::DECIMALES = c.decimales;
        panier::Panier p;
        for (const Ligne& l : c.lignes) {
            p.ajouter(*models::produit_par_id(this->*l.produit), l.quantite);
            // Only lines with a discount get one set; the ticket discount is set even when empty.
            if (!l.remise.vide())
                p.fixer_remise(this->*l.produit, l.remise);
        }
        p.fixer_remise_ticket(c.ticket);
        const std::int64_t id = vendre(p);
        const sales::DetailVente d = sales::detail_vente(id);
        // ASSERT stops the case before the loop indexes past the stored lines.
        ASSERT_GE(d.lignes.size(), c.attendu.size());
        double total = 0, marge = 0;
        for (std::size_t i = 0; i < c.attendu.size(); ++i) {
            const sales::LigneVente& l = d.lignes[i];
            EXPECT_DOUBLE_EQ(l.prix_catalogue, c.attendu[i].catalogue) << i;
            EXPECT_NEAR(l.remise, c.attendu[i].remise, 1e-9) << i;
            EXPECT_NEAR(l.remise_ticket, c.attendu[i].part_ticket, 1e-9) << i;
            EXPECT_NEAR(l.sous_total, c.attendu[i].net, 1e-6) << i;
            // The stored unit price is the net per unit: times the quantity, it gives back the
            // line's net after both discounts.
            EXPECT_NEAR(l.prix_unitaire * static_cast<double>(l.quantite), l.sous_total, 1e-6);
        }
        // The margins add up the lines' nets less their frozen costs.
        for (const sales::LigneVente& l : d.lignes) {
            total += l.sous_total;
            marge += l.sous_total - static_cast<double>(l.quantite) * l.cout_unitaire;
        }
        // The stored sale total must match both the sum of line nets and what the cart showed the
        // cashier.
        EXPECT_NEAR(d.vente->total, total, 1e-6);
        EXPECT_NEAR(d.vente->total, p.total(), 1e-6);
        EXPECT_NEAR(marge, c.marge, 1e-6);
        // The administrator sells within no role limit and nothing goes below cost, so no
        // authoriser is recorded.
        EXPECT_EQ(d.vente->remise_autorisee_par, std::nullopt);
    }
}

// Discounts larger than what they apply to are refused, both in the cart and again in
// finaliser_vente.
TEST_F(Remises, UneRemisePlusGrandeQueSaLigneOuSonTicketEstRefusee) {
    panier::Panier p = panier_de({{coque, 1}, {cable, 1}});
    EXPECT_EQ(refus([&] {
                  p.fixer_remise(coque, {MONTANT, 2600});
              }),
              "La remise (2 600 FCFA) dépasse le montant (2 500 FCFA).");
    EXPECT_EQ(refus([&] { p.fixer_remise(coque, remises::lire_remise("101 %")); }),
              "Remise : un pourcentage va de 0 à 100 %.");
    // A discount that is refused leaves the cart's ticket discount empty, as the check below
    // shows.
    p.fixer_remise(coque, {MONTANT, 2000});
    EXPECT_EQ(refus([&] {
                  p.fixer_remise_ticket({MONTANT, 2001});
              }),
              "La remise (2 001 FCFA) dépasse le montant (2 000 FCFA).");
    EXPECT_TRUE(p.remise_ticket().vide());
    EXPECT_DOUBLE_EQ(p.total(), 2000);
    // The core refuses it too, whatever the till sent.
    EXPECT_EQ(refus([&] {
                  // The fourth line field is read as the line discount: 2501 on a 2500 line is
                  // refused even without the cart.
                  sales::finaliser_vente({{coque, 1, 2500, 2501}}, "Espèces", "patron");
              }),
              "La remise (2 501 FCFA) dépasse le montant de la ligne (2 500 FCFA).");
    sales::Conditions trop;
    trop.remise_ticket = 4001;
    EXPECT_EQ(
        refus([&] {
            sales::finaliser_vente({{coque, 1, 2500}, {cable, 1, 1500}}, "Espèces", "patron", trop);
        }),
        "La remise sur le ticket (4 001 FCFA) dépasse son total (4 000 FCFA).");
    // An amount that no longer fits a smaller line is taken off; a percentage follows.
    panier::Panier q = panier_de({{cable, 2}, {coque, 2}});
    q.fixer_remise(cable, {MONTANT, 2000});
    q.fixer_remise(coque, {POURCENT, 10});
    q.modifier(cable, -1);
    q.modifier(coque, -1);
    EXPECT_TRUE(q.entree(cable)->remise.vide());
    EXPECT_DOUBLE_EQ(q.total(), 1500 + 2250);
}

// remise_maximale gives a role's limit as a percentage; for admin it is empty, meaning no limit.
TEST_F(Remises, AuDelaDeLaLimiteDuRoleUnAdministrateurAutorise) {
    EXPECT_EQ(remises::remise_maximale("vendeur"), 0.0);
    EXPECT_EQ(remises::remise_maximale("admin"), std::nullopt);
    panier::Panier p = panier_de({{chargeur, 1}});
    p.fixer_remise(chargeur, {POURCENT, 10});
    const std::string au_dela =
        "La remise sur « Chargeur » (10 %) dépasse la remise maximale de votre rôle (0 %) : un "
        "administrateur doit l'autoriser.";
    EXPECT_EQ(p.motif_autorisation(remises::remise_maximale("vendeur")), au_dela);
    EXPECT_EQ(refus([&] { vendre(p, "awa"); }), au_dela);

    remises::fixer_remise_maximale("vendeur", 10);
    EXPECT_EQ(p.motif_autorisation(remises::remise_maximale("vendeur")), std::nullopt);
    const std::int64_t dans_la_limite = vendre(p, "awa");
    EXPECT_EQ(sales::detail_vente(dans_la_limite).vente->remise_autorisee_par, std::nullopt);

    // 10 % on the line and 5 % on the ticket: 14.5 % of the line in all.
    p.fixer_remise_ticket({POURCENT, 5});
    EXPECT_NE(refus([&] { vendre(p, "awa"); }).find("(14,5 %)"), std::string::npos);
    // Only an administrator's correct password yields an authorisation; a cashier's own login is
    // refused.
    EXPECT_EQ(refus([&] { remises::autoriser("patron", "faux"); }),
              "Nom d'utilisateur ou mot de passe incorrect.");
    EXPECT_EQ(refus([&] { remises::autoriser("awa", "caisse1"); }),
              "Seul un administrateur peut autoriser cette vente.");
    EXPECT_EQ(auth::nb_echecs("patron"), 1);  // a wrong password counts like a login's
    // "PATRON" is accepted and stored as "patron", so the user name is matched without regard to
    // case.
    const std::int64_t id = vendre(p, "awa", remises::autoriser("PATRON", "secret1"));
    EXPECT_EQ(sales::detail_vente(id).vente->remise_autorisee_par, "patron");
    EXPECT_EQ(refus([&] { remises::fixer_remise_maximale("vendeur", 101); }),
              "Remise maximale : valeur hors limites (0 à 100).");
}

// Selling below cost needs an authorisation even for an administrator, whose role has no discount
// limit.
TEST_F(Remises, SousLeCoutIlFautUneAutorisationQuelQueSoitLeRole) {
    panier::Panier p = panier_de({{coque, 2}});
    p.fixer_remise(coque, {MONTANT, 1500});  // 3500 for a cost of 3600
    const std::string sous_cout =
        "« Coque » serait vendu sous son coût d'achat (3 600 FCFA) : un administrateur doit "
        "l'autoriser.";
    // An empty limit turns off the role check, so the reason returned comes from the cost alone: 2
    // × 1800 = 3600.
    EXPECT_EQ(p.motif_autorisation(std::nullopt), sous_cout);
    EXPECT_EQ(refus([&] { vendre(p, "patron"); }), sous_cout);
    const std::int64_t id = vendre(p, "patron", remises::autoriser("patron", "secret1"));
    EXPECT_EQ(sales::detail_vente(id).vente->remise_autorisee_par, "patron");
    // The authorised sale really went through: 50 − 2 leaves 48 in stock.
    EXPECT_EQ(models::produit_par_id(coque)->quantite, 48);
    // At cost exactly is not below it.
    p.fixer_remise(coque, {MONTANT, 1400});
    EXPECT_EQ(p.motif_autorisation(std::nullopt), std::nullopt);
}

// Wholesale switches each line with a wholesale price to it, and leaves the others at their normal
// price.
TEST_F(Remises, EnGrosLesProduitsQuiOntUnPrixDeGrosLePrennent) {
    panier::Panier p = panier_de({{cable, 10}, {coque, 1}});
    EXPECT_DOUBLE_EQ(p.total(), 15000 + 2500);
    p.passer_en_gros(true);
    EXPECT_DOUBLE_EQ(p.total(), 10000 + 2500);  // the case has no wholesale price
    // Even with a limit of 0, the cashier may sell at the wholesale price: it is not counted as a
    // discount.
    EXPECT_EQ(p.motif_autorisation(remises::remise_maximale("vendeur")), std::nullopt);
    const std::int64_t id = vendre(p, "awa");
    const sales::DetailVente d = sales::detail_vente(id);
    EXPECT_TRUE(d.vente->gros);
    // The wholesale price is stored as the line's catalogue price.
    EXPECT_DOUBLE_EQ(d.lignes[0].prix_catalogue, 1000);
    EXPECT_DOUBLE_EQ(d.lignes[0].sous_total, 10000);
    EXPECT_DOUBLE_EQ(d.vente->total, 12500);
    // A wholesale price below cost needs an administrator like a discount.
    models::modifier_produit(cable, {{"prix_gros", 400.0}});
    panier::Panier q = panier_de({{cable, 1}});
    q.passer_en_gros(true);
    EXPECT_NE(q.motif_autorisation(std::nullopt), std::nullopt);
    // Emptying the cart also switches wholesale off.
    q.vider();
    EXPECT_FALSE(q.gros());
}

// Refunds pay back each unit's share of the net, after line and ticket discounts.
TEST_F(Remises, UnRetourRembourseLePrixNetPaye) {
    panier::Panier p = panier_de({{coque, 3}, {cable, 1}});
    p.fixer_remise(coque, {POURCENT, 10});  // 6750 for three
    p.fixer_remise_ticket({MONTANT, 825});  // 675 and 150
    const std::int64_t id = vendre(p);
    const sales::DetailVente d = sales::detail_vente(id);
    // 6750 − 675 = 6075 for three cases, which is 2025 each; the cable nets 1500 − 150 = 1350.
    ASSERT_NEAR(d.lignes[0].sous_total, 6075, 1e-9);
    auto [retour, rembourse] =
        retours::enregistrer_retour(id, {{d.lignes[0].id, 1}, {d.lignes[1].id, 1}}, "Espèces");
    EXPECT_NEAR(rembourse, 2025 + 1350, 1e-9);
    // The rest of the line refunds what is left of its net.
    auto [autre, reste] = retours::enregistrer_retour(id, {{d.lignes[0].id, 2}}, "Espèces");
    EXPECT_NEAR(reste, 4050, 1e-9);
}

// With a 10 % limit, the cashier gives 500 within it and 2500 with authorisation, since 3500 is
// below the 4000 cost. The administrator gives 10 % of 5000 the next day.
TEST_F(Remises, LesRapportsDisentQuiADonneQuoiEtQuiLAutorise) {
    remises::fixer_remise_maximale("vendeur", 10);
    panier::Panier p = panier_de({{chargeur, 1}});
    p.fixer_remise(chargeur, {MONTANT, 500});
    vendre(p, "awa");
    p.fixer_remise(chargeur, {MONTANT, 2500});  // below cost: authorised
    vendre(p, "awa", remises::autoriser("patron", "secret1"));
    vendre(panier_de({{coque, 1}}), "awa");  // no discount: not counted
    horloge::fixer("2026-05-11T10:00:00");
    panier::Panier q = panier_de({{coque, 2}});
    q.fixer_remise_ticket({POURCENT, 10});
    vendre(q, "patron");

    // Rows are per day and seller: the cashier has 500 + 2500 = 3000 over two sales, one of them
    // authorised, then the administrator has 500. A date range limits the rows.
    const auto r = reports::remises_par_vendeur();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].jour, "2026-05-10");
    EXPECT_EQ(r[0].vendeur, "awa");
    EXPECT_EQ(r[0].nb, 2);
    EXPECT_DOUBLE_EQ(r[0].montant, 3000);
    EXPECT_EQ(r[0].nb_autorisees, 1);
    EXPECT_EQ(r[0].autorisees_par, "patron");
    EXPECT_EQ(r[1].vendeur, "patron");
    EXPECT_DOUBLE_EQ(r[1].montant, 500);
    EXPECT_EQ(reports::remises_par_vendeur("2026-05-11", "2026-05-11").size(), 1u);

    // Only the authorised charger sale went below cost: 3500 net against 4000.
    const auto sous_cout = reports::ventes_sous_cout();
    ASSERT_EQ(sous_cout.size(), 1u);
    EXPECT_DOUBLE_EQ(sous_cout[0].net, 3500);
    EXPECT_DOUBLE_EQ(sous_cout[0].cout, 4000);
    EXPECT_EQ(sous_cout[0].autorisee_par, "patron");
}

// Blank reads as no discount; spaces group thousands, a comma marks decimals, and "%" with or
// without a space makes a percentage. ecrire_remise writes discounts back in the same style.
TEST_F(Remises, LesRemisesSeLisentCommeLesTapeLeCaissier) {
    EXPECT_EQ(remises::lire_remise("  "), Remise{});
    EXPECT_EQ(remises::lire_remise("1 500"), (Remise{MONTANT, 1500}));
    EXPECT_EQ(remises::lire_remise("7,5 %"), (Remise{POURCENT, 7.5}));
    EXPECT_EQ(remises::lire_remise("10%"), (Remise{POURCENT, 10}));
    EXPECT_EQ(refus([] { remises::lire_remise("dix"); }), "Remise : montant invalide.");
    EXPECT_EQ(remises::ecrire_remise({POURCENT, 7.5}), "7,5 %");
    EXPECT_EQ(remises::ecrire_remise({MONTANT, 1500}), "1 500 FCFA");
}

}  // namespace
