/*
 * Checks the sales history search, its paging window, the parsing of the filter form and the
 * WhatsApp receipt link. The fixture records five sales at fixed clock times on two tills, then
 * ties some of them to customers with a direct UPDATE. Every search goes through trouve, which
 * lists with page_ventes and requires compter_ventes to give the same number, so each case tests
 * the listing and the count together. Sales are named by their rank of recording, 1 to 5, and n or
 * the case tables turn ranks into the ids kept in that order.
 */
#include "core/historique.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "database/db.h"
#include "database/models.h"
#include "support/maison.h"

namespace {

using historique::FiltreVentes;

// Five sales over three days, two cashiers on two tills, paid in cash, by mobile money with
// a reference, or both.
class RechercheVentes : public test::AvecBase {
protected:
    RechercheVentes() {
        const auto coque =
            models::creer_produit("Coque Galaxy A15", std::nullopt, "Samsung", "", 1000, 2500, 50)
                .first;
        const auto cable =
            models::creer_produit("Câble USB-C 1m", std::nullopt, "", "", 500, 1500, 50).first;
        const auto ecouteurs =
            models::creer_produit("Écouteurs 100%", std::nullopt, "", "", 4000, 9000, 50).first;
        // One sale to record, with the clock time it is stamped with, its cashier, till, cart
        // lines and payments. Payments add up to the cart: sale 3 is 9000 + 1500 = 10500, paid
        // 6000 by mobile money and 4500 in cash.
        struct Vente {
            const char* quand;
            const char* vendeur;
            const char* caisse;
            std::vector<sales::LignePanier> lignes;
            std::vector<paiements::Paiement> paiements;
        };
        const std::vector<Vente> ventes = {
            {"2026-05-08T10:00:00", "awa", "Caisse 1", {{coque, 1, 2500}}, {{"Espèces", 2500}}},
            {"2026-05-09T11:00:00",
             "awa",
             "Caisse 1",
             {{cable, 2, 1500}},
             {{"Mobile Money", 3000, "MP240509.1130.A7F3K"}}},
            {"2026-05-09T15:30:00",
             "kofi",
             "Caisse 2",
             {{ecouteurs, 1, 9000}, {cable, 1, 1500}},
             {{"Mobile Money", 6000, "mp-77QX"}, {"Espèces", 4500}}},
            {"2026-05-10T09:00:00", "kofi", "Caisse 2", {{coque, 3, 2500}}, {{"Carte", 7500}}},
            {"2026-05-10T18:59:59", "awa", "Caisse 1", {{cable, 1, 1500}}, {{"Espèces", 1500}}},
        };
        // The clock and the till name are set before each sale so that it carries them. When
        // session_ouverte finds an open session of that cashier on that till, it is reused instead
        // of opening another.
        for (const Vente& v : ventes) {
            horloge::fixer(v.quand);
            config::CAISSE = v.caisse;  // each till on its own PC
            auto s = caisse::session_ouverte(v.vendeur, v.caisse);
            const std::int64_t session = s ? s->id : caisse::ouvrir_session(v.vendeur, 0, v.caisse);
            // Ids are pushed in recording order, so ids[0] is sale 1 and ids[4] is sale 5.
            ids.push_back(
                paiements::finaliser_vente_payee(v.lignes, v.paiements, v.vendeur, session).id);
        }
        // Sales 2 and 4 to one customer, 3 to another: the customer a sale was made to.
        const auth::Utilisateur admin{1, "admin", "admin"};
        const auto aicha = clients::creer_client({"Aïcha Koné", "07 08 09 10", 0, ""}, admin);
        const auto koffi = clients::creer_client({"Koffi", "01 02 03 04", 0, ""}, admin);
        // Ranks in a_qui are zero-based indexes into ids: {1, aicha} marks sale 2, {3, aicha} sale
        // 4 and {2, koffi} sale 3.
        db::db_cursor([&](db::Curseur& cur) {
            const std::vector<std::pair<int, std::int64_t>> a_qui = {
                {1, aicha}, {3, aicha}, {2, koffi}};
            for (const auto& [rang, client] : a_qui)
                cur.executer("UPDATE sales SET client_id = ? WHERE id = ?", client,
                             ids.at(static_cast<std::size_t>(rang)));
            return 0;
        });
        config::CAISSE = config::CAISSE_DEFAUT;
    }

    // Lists with page_ventes(f, 0, 100), room enough for all five sales, and checks the count
    // query against the listing's length before returning the ids in listed order.
    std::vector<std::int64_t> trouve(const FiltreVentes& f) {
        std::vector<std::int64_t> r;
        for (const auto& v : historique::page_ventes(f, 0, 100))
            r.push_back(v.id);
        EXPECT_EQ(historique::compter_ventes(f), static_cast<std::int64_t>(r.size()));
        return r;
    }
    // Sale numbers by their order of recording (1 to 5), newest first as the history lists.
    std::vector<std::int64_t> n(std::initializer_list<int> rangs) {
        std::vector<std::int64_t> r;
        for (int i : rangs)
            r.push_back(ids.at(static_cast<std::size_t>(i - 1)));
        return r;
    }

    std::vector<std::int64_t> ids;
};

TEST_F(RechercheVentes, ChaqueCritereTrouveSesVentes) {
    struct Cas {
        const char* nom;
        FiltreVentes filtre;
        std::vector<int> attendues;
    };
    auto f = [](auto&& regler) {
        FiltreVentes x;
        regler(x);
        return x;
    };
    // Ranks are newest first. The end date covers its whole day, so sale 5 at 18:59:59 is found.
    // Amount 10500 is sale 3 alone. Product text ignores case and accents and also matches the
    // brand: 'samsung' finds the Galaxy case sales. '%' and '_' are plain characters: 'usb_c'
    // finds nothing because the name has a hyphen. A reference is trimmed and case folded, so '
    // MP' finds MP240509... and mp-77QX. '0708' finds the customer whose phone is 07 08 09 10.
    const std::vector<Cas> cas = {
        {"tout", {}, {5, 4, 3, 2, 1}},
        {"un jour", f([](auto& x) { x.date_debut = x.date_fin = "2026-05-09"; }), {3, 2}},
        {"depuis un jour", f([](auto& x) { x.date_debut = "2026-05-10"; }), {5, 4}},
        {"jusqu'à un jour, sa dernière seconde comprise",
         f([](auto& x) { x.date_fin = "2026-05-10"; }),
         {5, 4, 3, 2, 1}},
        {"numéro", f([](auto& x) { x.numero = 0; }), {}},
        {"montant arrondi", f([](auto& x) { x.montant = 10500; }), {3}},
        {"produit replié", f([](auto& x) { x.produit = "CABLE usb"; }), {5, 3, 2}},
        {"produit par marque", f([](auto& x) { x.produit = "samsung"; }), {4, 1}},
        {"un % est un caractère", f([](auto& x) { x.produit = "100%"; }), {3}},
        {"un _ aussi", f([](auto& x) { x.produit = "usb_c"; }), {}},
        {"mode d'un paiement parmi d'autres", f([](auto& x) { x.mode = "Espèces"; }), {5, 3, 1}},
        {"référence tapée par le client", f([](auto& x) { x.reference = "a7f3k"; }), {2}},
        {"référence partielle", f([](auto& x) { x.reference = " MP"; }), {3, 2}},
        {"client replié", f([](auto& x) { x.client = "AICHA kone"; }), {4, 2}},
        {"client par les chiffres de son téléphone", f([](auto& x) { x.client = "0708"; }), {4, 2}},
        {"client qui n'a rien acheté", f([](auto& x) { x.client = "Moussa"; }), {}},
        {"caissier", f([](auto& x) { x.vendeur = "kofi"; }), {4, 3}},
        {"caisse", f([](auto& x) { x.caisse = "Caisse 1"; }), {5, 2, 1}},
        {"critères ensemble",
         f([](auto& x) {
             // All criteria must hold: awa's cash sales from 2026-05-09 leave sale 5, because sale
             // 1 is earlier and sale 2 was paid by mobile money.
             x.vendeur = "awa";
             x.mode = "Espèces";
             x.date_debut = "2026-05-09";
         }),
         {5}},
    };
    for (const Cas& c : cas) {
        std::vector<int> rangs = c.attendues;
        std::vector<std::int64_t> attendus;
        for (int i : rangs)
            attendus.push_back(ids.at(static_cast<std::size_t>(i - 1)));
        EXPECT_EQ(trouve(c.filtre), attendus) << c.nom;
    }
    // A real sale number: ids[1] is sale 2, found alone, while number 0 above matches nothing.
    FiltreVentes numero;
    numero.numero = ids[1];
    EXPECT_EQ(trouve(numero), n({2}));
}

TEST_F(RechercheVentes, UnCaissierNeVoitQueSesVentesDuJour) {
    // At 19:30 on 2026-05-10, awa as a seller asks for kofi's sales since May 1 and gets only her
    // own sale of that day, sale 5. The admin's identical request keeps its criteria and finds
    // kofi's sales 4 and 3.
    horloge::fixer("2026-05-10T19:30:00");
    const auth::Utilisateur awa{2, "awa", "vendeur"};
    const auth::Utilisateur admin{1, "admin", "admin"};
    FiltreVentes demande;
    demande.vendeur = "kofi";
    demande.date_debut = "2026-05-01";
    EXPECT_EQ(trouve(historique::pour(demande, awa)), n({5}));
    EXPECT_EQ(trouve(historique::pour(demande, admin)), n({4, 3}));
}

TEST_F(RechercheVentes, LaFenetreLitParPagesEtEnGardePeu) {
    // Pages of 2 rows, at most 2 pages held. lire(0, 2) needs rows 0 to 2, which are pages 0 and
    // 1, so two reads. Rows run newest first: row 2 is sale 3 and row 0 is sale 5, made on Caisse
    // 1.
    historique::FenetreVentes fenetre(2, 2);
    fenetre.recharger({});
    EXPECT_EQ(fenetre.nombre(), 5);
    EXPECT_EQ(fenetre.lu(0), nullptr);  // nothing read before it is asked
    fenetre.lire(0, 2);
    EXPECT_EQ(fenetre.lectures(), 2);
    ASSERT_NE(fenetre.lu(2), nullptr);
    EXPECT_EQ(fenetre.lu(2)->id, ids[2]);
    EXPECT_EQ(fenetre.lu(0)->caisse, "Caisse 1");
    // Rows 4 to 10 clip to row 4, which is page 2 and a third read. Holding two pages, the window
    // drops page 0 and keeps page 1. Row 4 is the oldest sale, ids[0].
    fenetre.lire(4, 10);  // past the end: the last page only
    EXPECT_EQ(fenetre.lectures(), 3);
    EXPECT_EQ(fenetre.lu(4)->id, ids[0]);
    EXPECT_EQ(fenetre.lu(0), nullptr);  // the page read longest ago went
    EXPECT_NE(fenetre.lu(2), nullptr);
}

}  // namespace

namespace {

TEST(FormulaireVentes, LeFormulaireSeLitOuDitCeQuiNeVaPas) {
    historique::SaisieFiltre s;
    s.du = " 9/5/2026 ";
    s.au = "2026-05-10";
    s.numero = "vente-12";
    s.montant = "10 500";
    s.reference = " 7F3K ";
    // Dates are trimmed and read day first, so 9/5/2026 gives 2026-05-09, while an ISO date passes
    // unchanged. 'vente-12' gives 12, '10 500' gives 10500 once its space is dropped, and an empty
    // form gives the default filter.
    const FiltreVentes f = historique::lire_filtre(s);
    EXPECT_EQ(f.date_debut, "2026-05-09");
    EXPECT_EQ(f.date_fin, "2026-05-10");
    EXPECT_EQ(f.numero, 12);
    EXPECT_EQ(f.montant, 10500);
    EXPECT_EQ(f.reference, "7F3K");
    EXPECT_EQ(historique::lire_filtre({}), FiltreVentes{});

    struct Cas {
        historique::SaisieFiltre saisie;
        const char* message;
    };
    auto avec = [](auto&& regler) {
        historique::SaisieFiltre x;
        regler(x);
        return x;
    };
    // Each input must throw ErreurMetier with exactly this message, and one that throws nothing is
    // reported by its expected message. 31/02/2026 has the right shape but no such day.
    for (const Cas& c : {
             Cas{avec([](auto& x) { x.du = "31/02/2026"; }),
                 "Date de début invalide : « 31/02/2026 » (JJ/MM/AAAA)."},
             Cas{avec([](auto& x) { x.au = "hier"; }),
                 "Date de fin invalide : « hier » (JJ/MM/AAAA)."},
             Cas{avec([](auto& x) {
                     x.du = "11/05/2026";
                     x.au = "10/05/2026";
                 }),
                 "La date de début est après la date de fin."},
             Cas{avec([](auto& x) { x.numero = "1,5"; }), "N° de vente invalide : « 1,5 »."},
             Cas{avec([](auto& x) { x.numero = "VENTE-"; }), "N° de vente invalide : « VENTE- »."},
             Cas{avec([](auto& x) { x.montant = "beaucoup"; }), "Montant : montant invalide."},
         }) {
        try {
            historique::lire_filtre(c.saisie);
            ADD_FAILURE() << c.message;
        } catch (const ErreurMetier& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace

namespace {

class RecuWhatsApp : public test::AvecBase {};

TEST_F(RecuWhatsApp, LeLienPorteLeTicketEtUnNumeroPropre) {
    config::NOM_BOUTIQUE = "Phone Shop";
    horloge::fixer("2026-05-10T11:05:00");
    const auto coque =
        models::creer_produit("Coque été", std::nullopt, "", "", 1000, 2500, 9).first;
    const auto id = paiements::finaliser_vente_payee({{coque, 2, 2500}}, {{"Espèces", 5000}}).id;

    // Spaces, hyphens, dots and parentheses are dropped, so the link goes to 22997000001. The 00
    // form below reaches the same number.
    const std::string lien = historique::lien_whatsapp(id, "+229 97-00.00 (01)");
    const std::string debut = "https://wa.me/22997000001?text=";
    ASSERT_EQ(lien.rfind(debut, 0), 0u) << lien;
    // Read back as the browser decodes it.
    std::string texte;
    // Each %XX sequence is turned back into its byte and its two hex digits are skipped; any other
    // character is kept as it is.
    for (std::size_t i = debut.size(); i < lien.size(); ++i) {
        if (lien[i] == '%') {
            texte += static_cast<char>(std::stoi(lien.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            texte += lien[i];
        }
    }
    EXPECT_EQ(texte, "Phone Shop\nVente #" + std::to_string(id) +
                         " du 10/05/2026 11:05\n2 x Coque été : 5 000 FCFA\nTotal : 5 000 "
                         "FCFA\nMerci de votre visite !");
    EXPECT_EQ(historique::lien_whatsapp(id, "0022997000001").substr(0, debut.size()), debut);

    // Empty input, too few or too many digits, and numbers carrying &, ; or a + after the start
    // are each refused.
    for (const char* faux : {"", "97 00", "+229 97 00 00 01 23 45 67", "229970000&x=1",
                             "22997000001; rm", "97+000000"}) {
        try {
            historique::lien_whatsapp(id, faux);
            ADD_FAILURE() << faux;
        } catch (const ErreurMetier& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Numéro WhatsApp invalide", 0), 0u) << faux;
        }
    }
}

}  // namespace
