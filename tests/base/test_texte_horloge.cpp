/*
 * Tests the text helpers: trimming, Unicode and ASCII-only case changes, length and truncation
 * counted in characters, and UTF-8 repair. Also tests the horloge clock: a fixed test time that
 * can be advanced and released, a server offset added only to the real clock, and strict parsers
 * for typed dates and stored timestamps. The clock's fixed time and offset are global, so the
 * tests that set them undo both before ending.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/horloge.h"
#include "base/texte.h"

namespace {

TEST(Texte, CasseLongueurEtCoupe) {
    EXPECT_EQ(texte::trim(" \t ACC-0001\r\n"), "ACC-0001");
    EXPECT_TRUE(texte::est_blanc("  \t"));
    EXPECT_FALSE(texte::est_blanc(" a "));
    EXPECT_EQ(texte::minuscules("ÉCRAN Çà"), "écran çà");
    EXPECT_EQ(texte::majuscules("écran"), "ÉCRAN");
    // The ASCII-only lowering leaves "É" untouched, while minuscules lowers it.
    EXPECT_EQ(texte::minuscules_ascii("ÉCRAN Abc"), "Écran abc");
    // Length counts characters, not bytes: "É" takes two bytes in UTF-8, yet the word counts 9.
    EXPECT_EQ(texte::longueur("Écouteurs"), 9u);
    // Truncating to 3 characters keeps the whole two-byte "É" plus "co", never half a character.
    EXPECT_EQ(texte::tronquer("Écouteurs", 3), "Éco");
    EXPECT_EQ(texte::tronquer("abc", 10), "abc");
    // Bytes that are not UTF-8 are kept, never a failure.
    EXPECT_EQ(texte::minuscules(std::string("A\xff")), std::string("a\xff"));
}

TEST(Horloge, FixeeElleAvanceSurDemande) {
    horloge::fixer("2026-05-01T14:03:09");
    EXPECT_EQ(horloge::maintenant_iso(), "2026-05-01T14:03:09");
    EXPECT_EQ(horloge::aujourdhui(), "2026-05-01");
    // Ten hours after 14:03:09 crosses midnight, so both the date and the hour roll over to the
    // next day.
    horloge::avancer(std::chrono::seconds(3600 * 10));
    EXPECT_EQ(horloge::maintenant_iso(), "2026-05-02T00:03:09");
    EXPECT_EQ(horloge::formater(horloge::maintenant(), "%Y%m%d-%H%M%S"), "20260502-000309");
    horloge::liberer();
    // Once released, the clock is back on real time, which is no longer the day the fixed clock
    // reached.
    EXPECT_NE(horloge::aujourdhui(), "2026-05-02");
}

TEST(Horloge, LeDecalageDuServeurSAjouteALHorlogeReelleSeulement) {
    using namespace std::chrono;
    horloge::caler(hours(2));
    const auto ecart = horloge::maintenant() - system_clock::now();
    // A one-minute margin on each side absorbs the time between the two clock reads.
    EXPECT_GT(ecart, hours(2) - minutes(1));
    EXPECT_LT(ecart, hours(2) + minutes(1));
    // A test's fixed clock is the time itself.
    horloge::fixer("2026-05-01T14:03:09");
    EXPECT_EQ(horloge::maintenant_iso(), "2026-05-01T14:03:09");
    horloge::liberer();
    // The offset is set back to zero so later tests read the real time.
    horloge::caler(milliseconds(0));
    EXPECT_LT(abs(horloge::maintenant() - system_clock::now()), minutes(1));
}

TEST(Horloge, DatesSaisies) {
    using horloge::Date;
    struct Cas {
        const char* texte;
        bool mois_permis;
        std::optional<Date> attendu;
    };
    // Accepted forms are day/month/year or year-month-day, with one- or two-digit day and month, a
    // four-digit year from 1900 to 2200, and surrounding blanks trimmed. "year-month" alone is
    // accepted only when allowed, and it is stored with day 0.
    const Cas cas[] = {
        {"15/12/2026", false, Date{2026, 12, 15}},
        {"1/5/2026", false, Date{2026, 5, 1}},
        {"01/5/2026", false, Date{2026, 5, 1}},
        {"2026-12-15", false, Date{2026, 12, 15}},
        {"2026-5-1", false, Date{2026, 5, 1}},
        {"  29/02/2024 \t", false, Date{2024, 2, 29}},
        {"29/02/2000", false, Date{2000, 2, 29}},
        {"31/12/2200", false, Date{2200, 12, 31}},
        {"1/1/1900", false, Date{1900, 1, 1}},
        {"2026-03", true, Date{2026, 3, 0}},
        {"2026-3", true, Date{2026, 3, 0}},
        // Days that do not exist.
        {"31/02/2026", false, std::nullopt},
        {"29/02/2026", false, std::nullopt},
        {"29/02/1900", false, std::nullopt},
        {"31/04/2026", false, std::nullopt},
        {"2026-13-01", false, std::nullopt},
        {"00/05/2026", false, std::nullopt},
        {"2026-05-00", false, std::nullopt},
        {"2026-00", true, std::nullopt},
        // Years out of range, or not four digits.
        {"31/12/1899", false, std::nullopt},
        {"1/1/2201", false, std::nullopt},
        {"15/12/26", false, std::nullopt},
        {"15/12/02026", false, std::nullopt},
        // A month alone only where allowed, and only year first.
        {"2026-03", false, std::nullopt},
        {"03/2026", true, std::nullopt},
        // Other forms and stray characters.
        {"", false, std::nullopt},
        {"   ", true, std::nullopt},
        {"15-12-2026", false, std::nullopt},
        {"15.12.2026", false, std::nullopt},
        {"2026/12/15", false, std::nullopt},
        {"15/12/2026 10:00", false, std::nullopt},
        {"2026-12-15T10:00:00", false, std::nullopt},
        {"15 /12/2026", false, std::nullopt},
        {"+1/12/2026", false, std::nullopt},
        {"015/12/2026", false, std::nullopt},
        {"15//2026", false, std::nullopt},
        {"2026-12-15-", false, std::nullopt},
        {"hier", false, std::nullopt},
        {"2026", true, std::nullopt},
    };
    for (const Cas& c : cas) {
        // SCOPED_TRACE adds the input text to any failure in this iteration.
        SCOPED_TRACE(c.texte);
        auto d = horloge::lire_date(c.texte, c.mois_permis);
        EXPECT_EQ(d.has_value(), c.attendu.has_value());
        if (d && c.attendu) {
            EXPECT_EQ(*d, *c.attendu);
        }
    }
    // Day 0 marks a month alone, so both renderings drop the day.
    EXPECT_EQ((Date{2026, 5, 1}.cle()), "2026-05-01");
    EXPECT_EQ((Date{2026, 5, 1}.fr()), "01/05/2026");
    EXPECT_EQ((Date{2026, 3, 0}.cle()), "2026-03");
    EXPECT_EQ((Date{2026, 3, 0}.fr()), "03/2026");
}

TEST(Horloge, HorodatagesStockes) {
    struct Cas {
        const char* texte;
        bool lu;
        int jour = 0, heure = 0, minute = 0, seconde = 0;
    };
    // Stored timestamps need two-digit month and day, then "T" or a space. Seconds are optional,
    // and a fraction after the seconds needs digits. A zone suffix or a leading blank is refused,
    // and a date alone reads as midnight.
    const Cas cas[] = {
        {"2026-05-01T14:03:09", true, 1, 14, 3, 9},
        {"2026-05-01 14:03:09", true, 1, 14, 3, 9},
        {"2026-05-01T14:03", true, 1, 14, 3, 0},
        {"2024-02-29T23:59:59.250", true, 29, 23, 59, 59},
        {"2026-05-01", true, 1, 0, 0, 0},
        {"2026-5-1", false},
        {"2026-02-29T10:00:00", false},  // no 29 February that year
        {"2026-13-01T00:00:00", false},
        {"2026-05-01T24:00:00", false},
        {"2026-05-01T14:60", false},
        {"2026-05-01T14:03:09Z", false},
        {"2026-05-01T14:03:09.", false},
        {"2026-05-01T14", false},
        {" 2026-05-01", false},
        {"", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        auto h = horloge::lire_horodatage(c.texte);
        // This check is fatal so a parse that wrongly fails never leads to dereferencing an empty
        // result below.
        ASSERT_EQ(h.has_value(), c.lu);
        if (h) {
            EXPECT_EQ(h->date.jour, c.jour);
            EXPECT_EQ(std::tuple(h->heure, h->minute, h->seconde),
                      std::tuple(c.heure, c.minute, c.seconde));
        }
        // lire_iso must accept and refuse the same texts as lire_horodatage.
        EXPECT_EQ(horloge::lire_iso(c.texte).has_value(), c.lu);
    }
    // mktime would have moved 31 February to March: the clock refuses it instead.
    EXPECT_FALSE(horloge::lire_iso("2026-02-31T12:00:00"));
}

TEST(Horloge, LectureIso) {
    EXPECT_TRUE(horloge::lire_iso("2026-05-01T14:03:09"));
    EXPECT_TRUE(horloge::lire_iso("2026-05-01 14:03:09"));
    EXPECT_TRUE(horloge::lire_iso("2026-05-01"));
    EXPECT_TRUE(horloge::lire_iso("1900-01-01T00:00:00"));
    EXPECT_TRUE(horloge::lire_iso("2200-12-31T23:59:59"));
    // Years the clock cannot hold are refused, not overflowed.
    for (const char* faux : {"", "hier", "2026-5-1", "2026-13-01T00:00:00", "2026-05-01T14:03:09Z",
                             "1899-12-31T23:59:59", "2201-01-01", "0224-05-06T07:08:09",
                             "0000-01-01", "9999-12-31T23:59:59"})
        EXPECT_FALSE(horloge::lire_iso(faux)) << faux;
    // Fixing the clock to unreadable text throws rather than leaving the clock unchanged.
    EXPECT_THROW(horloge::fixer("n'importe quoi"), std::invalid_argument);
}

TEST(Texte, Utf8SurPourLesDocuments) {
    // Each invalid byte becomes one U+FFFD: the overlong pair gives two and the surrogate's three
    // bytes give three. Valid text passes through unchanged, and NUL is dropped.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"Câble 5€ — ok", "Câble 5€ — ok"},
        {"Co\xFFque", "Co\uFFFDque"},              // a byte that starts nothing
        {"fin coupée \xC3", "fin coupée \uFFFD"},  // a sequence cut short
        {"\xC0\xAF", "\uFFFD\uFFFD"},              // overlong '/'
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // a UTF-16 surrogate
        {std::string("a\0b", 3), "ab"},            // NUL goes
    };
    for (const auto& [entree, attendu] : cas)
        EXPECT_EQ(texte::utf8_sur(entree), attendu) << entree;
}

}  // namespace
