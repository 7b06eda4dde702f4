#include <gtest/gtest.h>

#include <string>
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
    EXPECT_EQ(texte::minuscules_ascii("ÉCRAN Abc"), "Écran abc");
    EXPECT_EQ(texte::longueur("Écouteurs"), 9u);
    EXPECT_EQ(texte::tronquer("Écouteurs", 3), "Éco");
    EXPECT_EQ(texte::tronquer("abc", 10), "abc");
    // Bytes that are not UTF-8 are kept, never a failure.
    EXPECT_EQ(texte::minuscules(std::string("A\xff")), std::string("a\xff"));
}

TEST(Horloge, FixeeElleAvanceSurDemande) {
    horloge::fixer("2026-05-01T14:03:09");
    EXPECT_EQ(horloge::maintenant_iso(), "2026-05-01T14:03:09");
    EXPECT_EQ(horloge::aujourdhui(), "2026-05-01");
    horloge::avancer(std::chrono::seconds(3600 * 10));
    EXPECT_EQ(horloge::maintenant_iso(), "2026-05-02T00:03:09");
    EXPECT_EQ(horloge::formater(horloge::maintenant(), "%Y%m%d-%H%M%S"), "20260502-000309");
    horloge::liberer();
    EXPECT_NE(horloge::aujourdhui(), "2026-05-02");
}

TEST(Horloge, LectureIso) {
    EXPECT_TRUE(horloge::lire_iso("2026-05-01T14:03:09"));
    EXPECT_TRUE(horloge::lire_iso("2026-05-01 14:03:09"));
    EXPECT_TRUE(horloge::lire_iso("2026-05-01"));
    EXPECT_TRUE(horloge::lire_iso("1900-01-01T00:00:00"));
    EXPECT_TRUE(horloge::lire_iso("2200-12-31T23:59:59"));
    // Years the clock cannot hold are refused, not overflowed.
    for (const char* faux : {"", "hier", "2026-5-1", "2026-05-01T14:03", "2026-13-01T00:00:00",
                             "2026-05-01T14:03:09Z", "1899-12-31T23:59:59", "2201-01-01",
                             "0224-05-06T07:08:09", "0000-01-01", "9999-12-31T23:59:59"})
        EXPECT_FALSE(horloge::lire_iso(faux)) << faux;
    EXPECT_THROW(horloge::fixer("n'importe quoi"), std::invalid_argument);
}

TEST(Texte, Utf8SurPourLesDocuments) {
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
