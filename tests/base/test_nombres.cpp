/*
 * Tests config::lire_nombre on numbers as people type them and config::format_saisie, which writes
 * them back. Thousands are separated by blanks, the decimal mark is a comma or a dot, and bounds,
 * whole-number and per-currency decimal limits are enforced. Each refusal is an ErreurMetier whose
 * text starts with the field's label. Formatted values are parsed back to check the round trip,
 * and parsing must not depend on LC_NUMERIC. The table-driven tests pass every case through lire,
 * which turns success or refusal into one comparable string.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "base/erreurs.h"
#include "base/nombres.h"

namespace {

// One parse case. An empty attendu means the text must be refused with exactly message.
struct Lecture {
    const char* texte;
    double min, max;
    bool entier;
    std::optional<double> attendu;  // none: refused with `message`
    const char* message = "";
};

// Returns "" and stores the parsed value on success. On refusal it returns the error text and
// leaves valeur as it was. The label "Champ" is why every expected message starts with "Champ : ".
std::string lire(const Lecture& c, double& valeur) {
    try {
        valeur = config::lire_nombre(c.texte, "Champ", c.min, c.max, c.entier);
        return "";
    } catch (const ErreurMetier& e) {
        return e.what();
    }
}

TEST(LireNombre, CommeLesGensLEcrivent) {
    // The accepted case "1 000 000 000 000" is called the bound itself, and the bounds message
    // reads "0 à 1 000 000", which fixes M at 1e12 and Q at 1e6.
    constexpr double M = config::MONTANT_MAX, Q = config::QUANTITE_MAX;
    const Lecture cas[] = {
        {"15000", 0, M, false, 15000},
        {"15 000", 0, M, false, 15000},
        {"15\u00A0000", 0, M, false, 15000},                // no-break space
        {"1\u202F234\u202F567,5", 0, M, false, 1234567.5},  // narrow no-break space
        {"  2 500,50 ", 0, M, false, 2500.5},
        {"\u00A012.5\u00A0", 0, M, false, 12.5},
        {",5", 0, M, false, 0.5},
        {"5,", 0, M, false, 5},
        {"+3", 0, M, false, 3},
        {"-0", 0, M, false, 0},
        {"1 000 000 000 000", 0, M, false, 1e12},  // the bound itself
        {"0,1", 0, M, false, 0.1},
        {"5,0", 0, Q, true, 5},  // a whole number written with a fraction of zero
        {"1 000 000", 0, Q, true, 1e6},
        {"-4", -Q, Q, true, -4},
        {"\u22124", -Q, Q, true, -4},  // typographic minus
    };
    for (const Lecture& c : cas) {
        // Starting at -1 means a refusal, which leaves v unchanged, cannot match any expected
        // value in the table.
        double v = -1;
        EXPECT_EQ(lire(c, v), "") << c.texte;
        EXPECT_EQ(v, *c.attendu) << c.texte;
    }
}

TEST(LireNombre, RefusNommantLeChamp) {
    constexpr double M = config::MONTANT_MAX, Q = config::QUANTITE_MAX;
    const char* montant = "Champ : montant invalide.";
    const char* entier = "Champ : nombre entier attendu.";
    const char* bornes = "Champ : valeur hors limites (0 à 1 000 000).";
    // 400 nines make a whole number far above Q. It must be refused as out of bounds, not reported
    // as malformed.
    const std::string immense(400, '9');
    // For amounts, out-of-range input such as "-1" with a minimum of 0 gets the generic "montant
    // invalide". For whole numbers it gets the bounds message with the range, and a blank or
    // fractional entry gets "nombre entier attendu".
    const Lecture cas[] = {
        {"", 0, M, false, {}, montant},
        {"   ", 0, M, false, {}, montant},
        {"abc", 0, M, false, {}, montant},
        {"-1", 0, M, false, {}, montant},  // negative price
        {"1 000 000 000 001", 0, M, false, {}, montant},
        {"1e308", 0, M, false, {}, montant},  // nobody types an exponent
        {"1e3", 0, M, false, {}, montant},
        {"inf", 0, M, false, {}, montant},
        {"nan", 0, M, false, {}, montant},
        {"0x10", 0, M, false, {}, montant},
        {"12 5", 0, M, false, {}, montant},  // a stray blank is not a thousands separator
        {"1 0000", 0, M, false, {}, montant},
        {"1000 000", 0, M, false, {}, montant},
        {"1  000", 0, M, false, {}, montant},
        {"1,000.5", 0, M, false, {}, montant},  // two decimal marks
        {"1,5,2", 0, M, false, {}, montant},
        {"1 500 FCFA", 0, M, false, {}, montant},
        {"--1", -M, M, false, {}, montant},
        {",", 0, M, false, {}, montant},
        {"-", 0, M, false, {}, montant},
        {"5,5", 0, Q, true, {}, entier},  // a stock quantity is whole: never 0 or 5
        {"cinq", 0, Q, true, {}, entier},
        {"", 0, Q, true, {}, entier},
        {"1 000 001", 0, Q, true, {}, bornes},
        {"-1", 0, Q, true, {}, bornes},
        {immense.c_str(), 0, Q, true, {}, bornes},
    };
    for (const Lecture& c : cas) {
        double v = -1;
        EXPECT_EQ(lire(c, v), c.message) << c.texte;
    }
    try {
        // With the whole-number flag left at its default, "-5" falls below the minimum of 0 and is
        // refused with the caller's own label.
        config::lire_nombre("-5", "Prix de vente", 0, M);
        FAIL();
    } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(), "Prix de vente : montant invalide.");
    }
}

TEST(FormatSaisie, CommeLaBoutiqueLEcritEtRelu) {
    // Whole values print with no decimals. A fraction prints at least two decimals ("0,10") and
    // keeps more when needed ("12,345"). Negative zero prints as "0".
    const std::pair<double, const char*> cas[] = {
        {15000, "15 000"},
        {15000.5, "15 000,50"},
        {12.345, "12,345"},
        {0, "0"},
        {-0.0, "0"},
        {-1500, "-1 500"},
        {999, "999"},
        {0.1, "0,10"},
        {1e12, "1 000 000 000 000"},
        {1e20, "100 000 000 000 000 000 000"},
        {1234567.891, "1 234 567,891"},
    };
    for (const auto& [valeur, texte] : cas) {
        EXPECT_EQ(config::format_saisie(valeur), texte) << valeur;
        // The round trip is checked only where the amount parser accepts the value, which skips
        // -1500 and 1e20.
        if (valeur <= config::MONTANT_MAX && valeur >= 0) {
            EXPECT_EQ(config::lire_nombre(texte, "Prix", 0, config::MONTANT_MAX), valeur) << texte;
        }
    }
}

TEST(FormatSaisie, AuMoinsLesDecimalesDeLaBoutique) {
    EXPECT_EQ(config::format_saisie(15000, 2), "15 000,00");
    EXPECT_EQ(config::format_saisie(0, 2), "0,00");
    EXPECT_EQ(config::format_saisie(12.5, 3), "12,500");
    EXPECT_EQ(config::format_saisie(12.345, 2), "12,345");  // never rounded away
}

TEST(LireNombre, IndependantDeLaLocale) {
    // The current LC_NUMERIC name is copied into a string because the pointer setlocale returns
    // may be overwritten by the next call.
    const char* avant = std::setlocale(LC_NUMERIC, nullptr);
    const std::string ancienne = avant ? avant : "C";
    // The test is skipped when the French locale is missing. setlocale then changed nothing, so
    // there is nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "pas de locale française";
    EXPECT_EQ(config::lire_nombre("2 500,5", "Prix", 0, config::MONTANT_MAX), 2500.5);
    // Under a locale whose decimal mark is the comma, a dot must still parse and the output must
    // stay the same.
    EXPECT_EQ(config::lire_nombre("2500.5", "Prix", 0, config::MONTANT_MAX), 2500.5);
    EXPECT_EQ(config::format_saisie(2500.5), "2 500,50");
    // The EXPECTs above do not stop the test, so the old locale is always restored for later
    // tests.
    std::setlocale(LC_NUMERIC, ancienne.c_str());
}

}  // namespace

namespace {

// Half a franc cannot be paid: an amount with more decimals than the currency has is
// refused, naming the field, never rounded away.
TEST(LireMontant, PasPlusDeDecimalesQueLaMonnaie) {
    // A decimales of -1 means no limit, as "7,255" accepted with -1 shows. A null message marks a
    // case that must be accepted.
    struct Cas {
        int decimales;
        const char* texte;
        double valeur;        // when accepted
        const char* message;  // when refused
    };
    // Trailing zeros do not count against the limit: "15 000,00" passes with 0 decimals and
    // "12,340" with 2. With a limit of 1 the message uses the singular "décimale".
    const std::vector<Cas> cas = {
        {0, "15000,5", 0, "Prix de vente : un montant en FCFA s'écrit sans décimales."},
        {0, "15 000,00", 15000, nullptr},
        {0, "0,01", 0, "Prix de vente : un montant en FCFA s'écrit sans décimales."},
        {2, "12,345", 0, "Prix de vente : un montant en FCFA s'écrit avec au plus 2 décimales."},
        {2, "12,340", 12.34, nullptr},
        {1, "7,25", 0, "Prix de vente : un montant en FCFA s'écrit avec au plus 1 décimale."},
        {-1, "7,255", 7.255, nullptr},
    };
    for (const Cas& c : cas) {
        try {
            const double v =
                config::lire_nombre(c.texte, "Prix de vente", 0, 1e12, false, c.decimales, "FCFA");
            EXPECT_EQ(c.message, nullptr) << c.texte;
            EXPECT_EQ(v, c.valeur) << c.texte;
        } catch (const ErreurMetier& e) {
            // The check is fatal so an unexpected refusal stops the test before a null message
            // reaches EXPECT_STREQ.
            ASSERT_NE(c.message, nullptr) << c.texte;
            EXPECT_STREQ(e.what(), c.message) << c.texte;
        }
    }
}

}  // namespace
