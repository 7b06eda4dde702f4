#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codes_barres.h"
#include "base/texte.h"

namespace {

using ::testing::ElementsAre;

TEST(Replier, CasseAccentsEtLigaturesDeToutUnicode) {
    const std::pair<const char*, const char*> cas[] = {
        {"Câble USB-C", "cable usb-c"},
        {"ÉCOUTEURS", "ecouteurs"},
        {"Écouteurs", "ecouteurs"},
        {"Œuf cœur", "oeuf coeur"},
        {"ŒUF", "oeuf"},
        {"Ægir", "aegir"},
        {"ﬁlm", "film"},  // compatibility ligature
        {"Straße", "strasse"},
        {"ΣΊΣΥΦΟΣ", "σισυφοσ"},      // Greek, final sigma folded too
        {"Ｇａｌａｘｙ", "galaxy"},  // full-width letters
        {"Çà et là ñ ü", "ca et la n u"},
        {"100% cuivre_x", "100% cuivre_x"},  // "%" and "_" kept as typed
        {"USB\u2011C", "usb-c"},             // non-breaking hyphen
        {"ca\u00ADble", "cable"},            // soft hyphen is invisible
        {"e\u0301cran", "ecran"},            // combining accent
        {"Dağ Łódź Ørsted", "dag lodz orsted"},
    };
    for (const auto& [texte, plie] : cas)
        EXPECT_EQ(texte::replier(texte), plie) << texte;
    // Line ends never survive: they separate the fields of a search text.
    EXPECT_EQ(texte::replier("a\nb\tc").find('\n'), std::string::npos);
    // Bytes that are not UTF-8 are no failure.
    EXPECT_NO_THROW(texte::replier(std::string("A\xff\xfe")));
    EXPECT_EQ(texte::replier(std::string("A\xff")).substr(0, 1), "a");
}

TEST(CodesBarres, ChiffreDeControle) {
    EXPECT_EQ(codes_barres::chiffre_de_controle("036000291452"), '2');
    EXPECT_EQ(codes_barres::chiffre_de_controle("03600029145"), '2');  // UPC-A 036000291452
    EXPECT_EQ(codes_barres::chiffre_de_controle("400638133393"), '1');
    EXPECT_EQ(codes_barres::chiffre_de_controle("9638507"), '4');  // EAN-8 96385074
    EXPECT_EQ(codes_barres::chiffre_de_controle("000000000000"), '0');

    struct Cas {
        const char* code;
        bool faux;
    };
    for (Cas c : {Cas{"4006381333931", false}, Cas{"4006381333932", true}, Cas{"96385074", false},
                  Cas{"96385075", true}, Cas{"036000291452", false},  // 12 digits: not judged
                  Cas{"40063813339A1", false}, Cas{"ACC-0001", false}, Cas{"", false},
                  Cas{"123456789", false}})
        EXPECT_EQ(codes_barres::controle_faux(c.code), c.faux) << c.code;
}

TEST(CodesBarres, FormesDUnCodeLu) {
    using V = std::vector<std::string>;
    EXPECT_EQ(codes_barres::formes_stockees("0360002914522"),
              (V{"0360002914522", "036000291452", "360002914522"}));
    EXPECT_EQ(codes_barres::formes_stockees("4006381333931"), (V{"4006381333931", "400638133393"}));
    EXPECT_EQ(codes_barres::formes_stockees("4006381333932"), (V{"4006381333932"}));
    // UPC-A 036000291452 read as EAN-13; its 12 first digits printed with their check
    // digit give the same 13 digits.
    EXPECT_EQ(codes_barres::formes_stockees("0036000291452"),
              (V{"0036000291452", "003600029145", "036000291452"}));
    EXPECT_EQ(codes_barres::formes_stockees("036000291452"),
              (V{"036000291452", "0036000291452", "003600029145"}));
    EXPECT_EQ(codes_barres::formes_stockees("036000291453"), (V{"036000291453", "0036000291453"}));
    EXPECT_EQ(codes_barres::formes_stockees("ACC-0001"), (V{"ACC-0001"}));
    EXPECT_EQ(codes_barres::formes_stockees("96385074"), (V{"96385074"}));

    // Codes that some scan would find together with 036000291452.
    EXPECT_THAT(codes_barres::codes_en_conflit("036000291452"),
                ::testing::UnorderedElementsAre("036000291452", "0360002914522", "0036000291452",
                                                "360002914522", "003600029145"));
    EXPECT_THAT(codes_barres::codes_en_conflit("ABC"), ElementsAre("ABC"));
}

}  // namespace
