/*
 * Tests the checkout payment panel. Each case builds a Reglement for a sale total with the modes
 * in MODES and replays the cashier's keys through jouer. f2 then passes the panel's total and
 * collected payments to paiements::repartir and turns the result, or the refusal, into one string.
 * Other tests check the panel's status lines, the default mode kept from sale to sale, and the
 * payments dropped when the total or the mode list changes. The last test feeds timed keys to
 * rafale::Detecteur to tell a scanner from a person typing.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "core/paiements.h"
#include "core/rafale.h"
#include "core/reglement.h"

using paiements::Annonce;
using paiements::Reglement;

namespace {

// Four modes, each with an id, a name and two flags. In the cases, Mobile Money (last flag set) is
// refused without a reference, and Espèces is the only mode allowed to go past the amount left to
// pay.
const std::vector<paiements::ModePaiement> MODES = {{1, "Espèces", true, false},
                                                    {2, "Mobile Money", true, true},
                                                    {3, "Carte", true, false},
                                                    {4, "Virement", true, true}};

// The cashier's keys, one a step: "mode:Carte" (a pick in the menu), "tape:2 000" (the
// amount as typed), "ref:7F3K", "entree" (Enter in the amount), "suppr:0" (Delete on the
// first payment).
void jouer(Reglement& r, const std::vector<std::string>& touches) {
    // Each key is split at its first colon into a verb and a text, so "tape:2 000" types "2 000"
    // with its space kept.
    for (const std::string& t : touches) {
        const auto deux_points = t.find(':');
        const std::string quoi = t.substr(0, deux_points);
        // Keys without a colon, such as "entree", get an empty text.
        const std::string texte = deux_points == std::string::npos ? "" : t.substr(deux_points + 1);
        // An unknown verb fails the test instead of being skipped, so a mistyped key in a case
        // table shows up at once.
        if (quoi == "mode")
            r.choisir_mode(texte);
        else if (quoi == "tape")
            r.taper_montant(texte);
        else if (quoi == "ref")
            r.taper_reference(texte);
        else if (quoi == "entree")
            r.entrer();
        else if (quoi == "suppr")
            r.retirer(std::stoul(texte));
        else
            ADD_FAILURE() << "touche inconnue " << t;
    }
}

// What F2 does: the payments as the store keeps them and the change, or the refusal.
std::string f2(const Reglement& r) {
    // repartir throws ErreurMetier on a refusal; the message is returned as text so each case
    // compares a single string, whether the sale goes through or not.
    try {
        // encaisser also counts an amount typed but not yet entered: in the cases, "tape:3000"
        // alone settles 3000.
        const auto e = paiements::repartir(r.total(), r.encaisser(), MODES);
        std::string dit;
        // Each payment reads "mode (reference) amount, ", and the change comes last; a missing
        // change prints as 0 through value_or.
        for (const auto& p : e.paiements)
            dit += p.mode + (p.reference ? " (" + *p.reference + ")" : "") + " " +
                   config::format_nombre(p.montant) + ", ";
        return dit + "monnaie " + config::format_nombre(e.monnaie_rendue.value_or(0));
    } catch (const ErreurMetier& e) {
        return std::string("refus : ") + e.what();
    }
}

// Resets the global config before and after each test, so the DECIMALES = 2 set in
// AuxCentimesCommeAffiche cannot leak into other tests.
class EtatEncaissement : public ::testing::Test {
protected:
    EtatEncaissement() { config::valeurs_par_defaut(); }
    ~EtatEncaissement() override { config::valeurs_par_defaut(); }
};

// Table-driven: for a fresh panel per case, the keys played and the exact text F2 must give.
TEST_F(EtatEncaissement, CeQueFaitF2SelonLesTouches) {
    struct Cas {
        const char* quoi;
        double total;
        std::vector<std::string> touches;
        std::string f2;
    };
    // Example, "carte puis espèces au-delà": a 2000 card payment leaves 1000; the 5000 typed in
    // cash is stored as 1000, and 4000 is given back as change.
    const std::vector<Cas> cas = {
        {"rien tapé : le total dans le mode par défaut", 3000, {}, "Espèces 3 000, monnaie 0"},
        {"rien tapé, carte choisie", 3000, {"mode:Carte"}, "Carte 3 000, monnaie 0"},
        {"espèces exactes sans Entrée", 3000, {"tape:3000"}, "Espèces 3 000, monnaie 0"},
        {"espèces et monnaie sans Entrée", 3000, {"tape:5 000"}, "Espèces 3 000, monnaie 2 000"},
        {"espèces et monnaie avec Entrée",
         3000,
         {"tape:5000", "entree"},
         "Espèces 3 000, monnaie 2 000"},
        {"espèces courtes sans Entrée",
         3000,
         {"tape:2 000"},
         "refus : Montant reçu insuffisant : il manque 1 000 FCFA."},
        {"espèces courtes avec Entrée : le reste n'est jamais pris pour payé",
         3000,
         {"mode:Espèces", "tape:2 000", "entree"},
         "refus : Montant reçu insuffisant : il manque 1 000 FCFA."},
        {"carte partielle : F2 ne complète pas dans le mode choisi",
         3000,
         {"mode:Carte", "tape:1000", "entree"},
         "refus : Montant reçu insuffisant : il manque 2 000 FCFA."},
        {"fractionné exact, le dernier montant sans Entrée",
         3000,
         {"mode:Mobile Money", "ref:7F3K", "tape:2000", "entree", "mode:Espèces", "tape:1000"},
         "Mobile Money (7F3K) 2 000, Espèces 1 000, monnaie 0"},
        {"fractionné, Entrée sur un montant vide ajoute le reste",
         3000,
         {"mode:Carte", "tape:1000", "entree", "mode:Espèces", "entree"},
         "Carte 1 000, Espèces 2 000, monnaie 0"},
        {"carte puis espèces au-delà : la monnaie",
         3000,
         {"mode:Carte", "tape:2000", "entree", "mode:Espèces", "tape:5000"},
         "Carte 2 000, Espèces 1 000, monnaie 4 000"},
        {"espèces puis carte tapée pour le reste",
         3000,
         {"tape:1000", "entree", "mode:Carte", "tape:2000"},
         "Espèces 1 000, Carte 2 000, monnaie 0"},
        {"référence manquante",
         3000,
         {"mode:Mobile Money"},
         "refus : La référence de transaction est obligatoire pour « Mobile Money »."},
        {"référence tapée pour un autre mode",
         3000,
         {"mode:Virement", "ref:VIR-9", "mode:Carte"},
         "Carte 3 000, monnaie 0"},
        {"carte au-delà du total",
         3000,
         {"mode:Carte", "tape:4000"},
         "refus : Le paiement « Carte » de 4 000 FCFA dépasse le reste à payer (3 000 FCFA) : "
         "seules les espèces peuvent le dépasser."},
        {"montant illisible", 3000, {"tape:abc"}, "refus : Montant : montant invalide."},
        {"paiement retiré : plus rien d'entré",
         3000,
         {"mode:Carte", "tape:1000", "entree", "suppr:0"},
         "Carte 3 000, monnaie 0"},
        {"total arrondi à l'affichage", 2999.6, {"tape:3 000"}, "Espèces 3 000, monnaie 0"},
        {"arrondi, il manque un franc",
         2999.6,
         {"tape:2 999"},
         "refus : Montant reçu insuffisant : il manque 1 FCFA."},
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        Reglement r(c.total, MODES);
        jouer(r, c.touches);
        // The payment count is taken before f2 so the check below can show that computing F2 adds
        // no payment, not even the typed amount.
        const auto avant = r.paiements().size();
        EXPECT_EQ(f2(r), c.f2);
        EXPECT_EQ(r.paiements().size(), avant);  // F2 only reads the panel
    }
}

// With two decimals, 0.1 + 0.2 is not exactly 0.3 as a double, yet typing 0,30 settles with zero
// change. Amounts are compared as displayed, and both comma and dot are read as the decimal mark.
TEST_F(EtatEncaissement, AuxCentimesCommeAffiche) {
    config::DECIMALES = 2;
    Reglement r(0.1 + 0.2, MODES);
    jouer(r, {"tape:0,30"});
    EXPECT_EQ(f2(r), "Espèces 0.30, monnaie 0.00");
    // Typing again replaces the earlier amount rather than adding to it: 0,29 alone is short by
    // 0.01.
    jouer(r, {"tape:0,29"});
    EXPECT_EQ(f2(r), "refus : Montant reçu insuffisant : il manque 0.01 FCFA.");
    // Continues on the same panel. The 0,29 still typed is replaced by 0.1 once Carte is picked,
    // so the card takes 0.10 and cash covers the 0.20 left.
    jouer(r, {"mode:Carte", "tape:0.1", "entree", "mode:Espèces", "tape:0.2"});
    EXPECT_EQ(f2(r), "Carte 0.10, Espèces 0.20, monnaie 0.00");
}

// Checks the two status lines (remaining amount and change) and their tone, for a 3000 sale.
TEST_F(EtatEncaissement, CeQueLePanneauAnnonce) {
    using Ton = Annonce::Ton;
    struct Cas {
        std::vector<std::string> touches;
        Annonce reste, monnaie;
    };
    // Remaining stays discreet until a payment is entered, is a warning while something is left,
    // and becomes a success once covered. Change is "—" with nothing typed, danger when short, and
    // a warning for an unreadable amount or a card above the remainder.
    const std::vector<Cas> cas = {
        {{}, {"Reste à payer : 3 000 FCFA", Ton::discret}, {"Monnaie : —", Ton::discret}},
        {{"tape:5 000"},
         {"Reste à payer : 3 000 FCFA", Ton::discret},
         {"Monnaie : 2 000 FCFA", Ton::succes}},
        {{"tape:2000"},
         {"Reste à payer : 3 000 FCFA", Ton::discret},
         {"Manque 1 000 FCFA", Ton::danger}},
        {{"mode:Carte", "tape:4000"},
         {"Reste à payer : 3 000 FCFA", Ton::discret},
         {"Dépasse le reste à payer", Ton::alerte}},
        {{"tape:12,3,4"},
         {"Reste à payer : 3 000 FCFA", Ton::discret},
         {"Montant invalide", Ton::alerte}},
        {{"mode:Carte", "tape:1000", "entree"},
         {"Reste à payer : 2 000 FCFA", Ton::alerte},
         {"Monnaie : —", Ton::discret}},
        {{"tape:1000", "entree", "tape:2500"},
         {"Reste à payer : 2 000 FCFA", Ton::alerte},
         {"Monnaie : 500 FCFA", Ton::succes}},
        {{"tape:5000", "entree"},
         {"Total couvert", Ton::succes},
         {"Monnaie : 2 000 FCFA", Ton::succes}},
    };
    for (const Cas& c : cas) {
        // The keys themselves label each case, since these cases have no description.
        SCOPED_TRACE(::testing::PrintToString(c.touches));
        Reglement r(3000, MODES);
        jouer(r, c.touches);
        EXPECT_EQ(r.annonce_reste(), c.reste);
        EXPECT_EQ(r.annonce_monnaie(), c.monnaie);
    }
}

// The third constructor argument is the till's default mode.
TEST_F(EtatEncaissement, ChaqueVenteRepartDuModeParDefaut) {
    Reglement r(3000, MODES, "Carte");
    EXPECT_EQ(r.mode(), "Carte");
    // The session ends with 500 typed and a reference "X" not yet entered, so the reset below is
    // seen to clear pending input too.
    jouer(r, {"mode:Mobile Money", "ref:7F3K", "tape:1000", "entree", "tape:500", "ref:X"});
    // nouvelle_vente starts the next sale: payments, typed amount and reference are cleared, and
    // the mode returns to the default.
    r.nouvelle_vente(1500);
    EXPECT_EQ(r.mode(), "Carte");
    EXPECT_TRUE(r.paiements().empty());
    EXPECT_EQ(r.montant_tape(), "");
    EXPECT_EQ(r.reference_tapee(), "");
    EXPECT_EQ(f2(r), "Carte 1 500, monnaie 0");
    // A new default reaches a sale whose mode the cashier has not picked.
    r.changer_modes(MODES, "Virement");
    // A new default only reaches a sale whose mode the cashier has not picked; once Carte is
    // picked, changing the default to Espèces leaves it alone.
    EXPECT_EQ(r.mode(), "Virement");
    jouer(r, {"mode:Carte"});
    r.changer_modes(MODES, "Espèces");
    EXPECT_EQ(r.mode(), "Carte");
    // A default the till does not offer: cash; no cash either: the first mode offered.
    EXPECT_EQ(Reglement(0, MODES, "Chèque").mode(), "Espèces");
    EXPECT_EQ(Reglement(0, {MODES[2], MODES[1]}, "Chèque").mode(), "Carte");
}

// Payments already entered are checked again when the sale total or the offered modes change.
TEST_F(EtatEncaissement, LePanierOuLesModesChangentSousLesPaiements) {
    Reglement r(4000, MODES);
    // On 4000: 3000 by card and 1000 by mobile money, which covers the whole sale.
    jouer(r, {"mode:Carte", "tape:3000", "entree", "mode:Mobile Money", "ref:MM", "tape:1000",
              "entree"});
    // The cart drops to 2 500: the card payment no longer fits, the mobile one does.
    auto retires = r.changer_total(2500);
    // changer_total returns each removed payment with the reason it no longer fits. The 3000 card
    // exceeds 2500 and goes, while the 1000 stays, leaving 2500 − 1000 = 1500.
    ASSERT_EQ(retires.size(), 1u);
    EXPECT_EQ(retires[0].paiement.mode, "Carte");
    EXPECT_THAT(retires[0].raison, ::testing::HasSubstr("dépasse le reste à payer"));
    ASSERT_EQ(r.paiements().size(), 1u);
    EXPECT_EQ(r.reste(), 1500);

    // Mobile money switched off while selected: its payment goes, and F2 sells in no
    // other mode until one is picked.
    retires = r.changer_modes({MODES[0], MODES[2]}, "Espèces");
    ASSERT_EQ(retires.size(), 1u);
    EXPECT_EQ(retires[0].raison, "Mode de paiement inconnu : « Mobile Money ».");
    EXPECT_EQ(f2(r),
              "refus : Le mode « Mobile Money » n'est plus proposé : choisissez-en un autre.");
    jouer(r, {"mode:Espèces"});
    EXPECT_EQ(f2(r), "Espèces 2 500, monnaie 0");
}

// Keys arrive as (character, time in ms). The cases show the default rule: gaps under 30 ms and at
// least four characters make a code, and one longer pause inside a scan is tolerated.
TEST(Rafale, UnLecteurSeDistingueDeQuelquUnQuiTape) {
    struct Cas {
        const char* quoi;
        std::vector<std::pair<char, std::int64_t>> touches;  // '\n': Enter
        std::vector<std::optional<std::string>> codes;       // what each Enter gives
    };
    // Builds timed keys for a text: the first key at debut, each next one pas ms later.
    auto rafale = [](const std::string& texte, std::int64_t debut, std::int64_t pas) {
        std::vector<std::pair<char, std::int64_t>> t;
        for (char c : texte) {
            t.emplace_back(c, debut);
            debut += pas;
        }
        return t;
    };
    // Appends b to a copy of a, so that rafales can be chained inside the case table.
    auto puis = [](auto a, const auto& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Cas> cas = {
        {"un lecteur, 5 ms par touche", rafale("ACC-0001\n", 1000, 5), {"ACC-0001"}},
        {"un montant tapé à la main", rafale("2000\n", 1000, 150), {std::nullopt}},
        {"trop court pour un code", rafale("123\n", 1000, 5), {std::nullopt}},
        {"quatre touches suffisent", rafale("1234\n", 1000, 29), {"1234"}},
        {"30 ms entre deux touches, c'est quelqu'un", rafale("12345\n", 1000, 30), {std::nullopt}},
        {"quelqu'un qui tape vite", rafale("15000\n", 1000, 60), {std::nullopt}},
        {"un montant tapé puis aussitôt un scan",
         puis(rafale("2000", 1000, 120), rafale("ACC-0003\n", 1400, 5)),
         {"ACC-0003"}},
        {"une suite qui hésite sans cesse",
         {{'A', 1000},
          {'1', 1010},
          {'B', 1100},
          {'2', 1110},
          {'C', 1200},
          {'3', 1210},
          {'\n', 1300}},
         {std::nullopt}},
        {"un lecteur retenu une fois par une machine chargée",
         puis(rafale("ACC-", 1000, 5), rafale("0042\n", 1200, 4)),
         {"ACC-0042"}},
        {"un Entrée tardif",
         puis(rafale("ACC-0001", 1000, 5), rafale("\n", 1400, 0)),
         {std::nullopt}},
        {"un chiffre tapé puis un scan",
         puis(rafale("5", 1000, 0), rafale("ACC-0002\n", 1500, 5)),
         {"ACC-0002"}},
        {"deux scans de suite",
         puis(rafale("ACC-0001\n", 1000, 5), rafale("ACC-0002\n", 1300, 5)),
         {"ACC-0001", "ACC-0002"}},
        {"une horloge qui recule repart de zéro",
         puis(rafale("AB", 1000, 5), rafale("CDEF\n", 500, 5)),
         {"CDEF"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        rafale::Detecteur d;
        std::vector<std::optional<std::string>> codes;
        // Enter goes to entree, which may return a code; every other key goes to caractere as a
        // one-character string.
        for (auto [touche, instant] : c.touches) {
            if (touche == '\n') {
                auto code = d.entree(instant);
                codes.push_back(code ? std::optional(code->texte) : std::nullopt);
            } else {
                d.caractere(std::string(1, touche), instant);
            }
        }
        EXPECT_EQ(codes, c.codes);
    }

    // Each key's place in its run, for the caller to note what to give back there; a code
    // says where in the run it began (an amount typed just before stays typed).
    rafale::Detecteur d;
    // caractere returns the key's place in its run. The 150 ms gap after "5" still gives "0" place
    // 1, so places count from the run's start, not from the last quick key.
    EXPECT_EQ(d.caractere("5", 0), 0u);
    EXPECT_EQ(d.caractere("0", 150), 1u);
    EXPECT_EQ(d.caractere("A", 290), 2u);
    for (auto [c, t] : rafale("CC-0001", 295, 5))
        d.caractere(std::string(1, c), t);
    // The last key came at 295 + 6×5 = 325, so Enter at 335 is within the gap. The code starts at
    // place 2, and "5" and "0" are returned as typed before it.
    auto code = d.entree(335);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->texte, "ACC-0001");
    EXPECT_EQ(code->debut, 2u);
    EXPECT_EQ(code->avant, (std::vector<std::string>{"5", "0"}));
    EXPECT_EQ(d.caractere("X", 340), 0u);  // Enter ended the run
    // Any other key in between (Tab, an arrow) makes it a person's.
    for (auto [c, t] : rafale("BCDE", 400, 5))
        d.caractere(std::string(1, c), t);
    // interrompre stands for a non-character key such as Tab or an arrow. It makes the pending run
    // a person's, so Enter returns nothing.
    d.interrompre();
    EXPECT_EQ(d.entree(425), std::nullopt);
    // The setting, as the shop's scanner needs it.
    d.regler({60, 3});
    for (auto [c, t] : rafale("XYZ", 1000, 50))
        d.caractere(std::string(1, c), t);
    // value_or(Code{}) turns a missing code into an empty text, so the comparison fails cleanly
    // instead of dereferencing an empty optional.
    EXPECT_EQ(d.entree(1150).value_or(rafale::Code{}).texte, "XYZ");
}

}  // namespace
