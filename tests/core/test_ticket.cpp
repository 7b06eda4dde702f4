/*
 * Tests for receipt generation. The first group calls the layout helpers in ticket::detail
 * directly: roll geometry, word wrapping, article lines and date formatting. The Recu fixture then
 * records a sale with a fixed clock and fixed shop details. Its tests call ticket::generer_ticket
 * and read the PDF back through the test readers: page size, line texts, fonts and positions, a
 * rendered QR code and logo, and the files written or left alone. The expected heights are built
 * from the same parts: a 3 mm margin above and below, a 24 mm QR block, and one leading per line,
 * including a blank line at the foot.
 */
#include "core/ticket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/sales.h"
#include "database/models.h"
#include "pdf/haru.h"
#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
using ticket::detail::geometrie;
using ticket::detail::ligne_article;

TEST(Ticket, GeometrieDesDeuxRouleaux) {
    auto g58 = geometrie(58), g80 = geometrie(80);
    EXPECT_NEAR(g58.largeur, 164.41, 0.005);
    EXPECT_NEAR(g58.marge, 8.50, 0.005);
    EXPECT_EQ(g58.taille, 7);
    EXPECT_NEAR(g58.chasse, 4.2, 1e-12);
    EXPECT_EQ(g58.caracteres, 35);
    EXPECT_EQ(g58.interligne, 10);
    EXPECT_NEAR(g80.largeur, 226.77, 0.005);
    EXPECT_EQ(g80.taille, 8);
    EXPECT_EQ(g80.caracteres, 43);
    EXPECT_EQ(g80.interligne, 11);
}

// A third argument of −1 gives the first line the same width as the others; 0 leaves the first
// line empty. Widths are counted in characters, not bytes, so "éé" takes two columns.
TEST(Ticket, LignesCoupeesAuxEspaces) {
    using ticket::detail::couper;
    using V = std::vector<std::string>;
    // At 35 columns the break falls after "7" (31 characters), because adding " jours" would pass
    // the limit.
    const std::string pied = "Merci et à bientôt ! Garantie 7 jours sur présentation du ticket.";
    struct Cas {
        std::string texte;
        std::int64_t largeur, premiere;
        V attendu;
    } cas[] = {
        {pied, 35, -1, V{"Merci et à bientôt ! Garantie 7", "jours sur présentation du ticket."}},
        {pied, 43, -1, V{"Merci et à bientôt ! Garantie 7 jours sur", "présentation du ticket."}},
        {"Tel:   77  000", 35, -1, V{"Tel:   77  000"}},  // a line that fits keeps its blanks
        {"", 35, -1, V{""}},
        {"abcdefghij", 4, -1, V{"abcd", "efgh", "ij"}},  // a word longer than the line
        {"ab abcdefghij", 4, -1, V{"ab", "abcd", "efgh", "ij"}},
        {"éé éé éé", 5, 2, V{"éé", "éé éé"}},  // narrower first line
        {"abc de", 10, 0, V{"", "abc de"}},    // no room at all on the first
        {"a  b", 2, -1, V{"a", "b"}},
    };
    // SCOPED_TRACE names the failing text, since every case runs inside one test.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(couper(c.texte, c.largeur, c.premiere), c.attendu);
    }
}

// The amount takes its width plus one blank on the right of the first line, and the name is
// wrapped into the rest. For "Étui cuir…", " 12 500" leaves 35 − 7 = 28 columns. A name word too
// long for that room is cut inside the word: "Protège…iP" is 29 = 35 − 6 columns. A quantity of 1
// adds no "n x price" line.
TEST(Ticket, LigneArticleTotalPuisQuantiteFoisPrix) {
    config::valeurs_par_defaut();
    using V = std::vector<std::string>;
    struct Cas {
        std::string nom;
        std::int64_t qte;
        double total;
        std::int64_t largeur;
        V attendu;
    } cas[] = {
        // The amount is the line's total; the unit price shows under it, never beside it.
        {"Câble USB-C 1 m", 2, 3000, 35,
         V{"Câble USB-C 1 m" + std::string(14, ' ') + " 3 000", "  2 x 1 500"}},
        {"Étui cuir très élégant pour téléphone XL", 1, 12500, 35,
         V{"Étui cuir très élégant pour  12 500", "téléphone XL"}},
        {"Écouteurs sans fil Bluetooth 5.3 noirs", 1, 1500, 35,
         V{"Écouteurs sans fil Bluetooth  1 500", "5.3 noirs"}},
        {"Protège-écran-verre-trempé-iPhone-15", 1, 4000, 35,
         V{"Protège-écran-verre-trempé-iP 4 000", "hone-15"}},
        {"Coque", 10, 25000, 43, V{"Coque" + std::string(31, ' ') + " 25 000", "  10 x 2 500"}},
        {"Coque", 2, -5000, 35, V{"Coque" + std::string(23, ' ') + " -5 000", "  2 x 2 500"}},
        {"Coque", 1, 500, 3, V{"Coq", "ue", "500"}},  // no room beside the amount
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Besides the exact lines, no line may be wider than the roll.
        auto lignes = ligne_article(c.nom, c.qte, c.total, c.largeur);
        EXPECT_EQ(lignes, c.attendu);
        for (const auto& l : lignes)
            EXPECT_LE(texte::longueur(l), static_cast<std::size_t>(c.largeur)) << l;
    }
    // A name that fits is padded, so the amount ends exactly at column 35.
    EXPECT_EQ(texte::longueur(ligne_article("Câble USB-C 1 m", 2, 3000, 35).front()), 35u);
}

TEST(Ticket, DateFrancaise) {
    using ticket::detail::date_fr;
    // Both "T" and a blank are accepted between date and time, fractions of a second are dropped,
    // and a date with no time shows 00:00.
    EXPECT_EQ(date_fr("2024-05-01T14:03:09"), "01/05/2024 14:03");
    EXPECT_EQ(date_fr("2024-12-31 23:59:59"), "31/12/2024 23:59");
    EXPECT_EQ(date_fr("2024-02-29T00:00:00.250"), "29/02/2024 00:00");
    EXPECT_EQ(date_fr("2024-05-01"), "01/05/2024 00:00");
    // A year the clock never gives (before 1900) reads as no date: shown as stored.
    EXPECT_EQ(date_fr("0224-05-06T07:08:09"), "0224-05-06T07:08:09");
    EXPECT_EQ(date_fr("hier soir"), "hier soir");
    // Impossible dates (29 February 2023, hour 25) and trailing text are returned unchanged, not
    // corrected.
    EXPECT_EQ(date_fr("2023-02-29T10:00:00"), "2023-02-29T10:00:00");
    EXPECT_EQ(date_fr("2024-05-01T25:00:00"), "2024-05-01T25:00:00");
    EXPECT_EQ(date_fr("2024-05-01T14:03:09Zx"), "2024-05-01T14:03:09Zx");
    // Empty and absent dates both print as nothing.
    EXPECT_EQ(date_fr(""), "");
    EXPECT_EQ(date_fr(std::nullopt), "");
}

// The receipt of the edge-case list: 58 mm, address and telephone, a seller, two
// article lines, the QR block and a footer.
class Recu : public test::AvecBase {
protected:
    // The clock is fixed so the printed date is always 01/05/2024 14:03. The sale has two lines (2
    // cables, 1 case), is paid in "Espèces" and is recorded with the seller "alice".
    Recu() {
        horloge::fixer("2024-05-01T14:03:09");
        config::NOM_BOUTIQUE = "Ma Boutique Étoile";
        config::ADRESSE_BOUTIQUE = "12 rue du Marché, Dakar";
        config::TEL_BOUTIQUE = "77 000 00 00";
        config::PIED_TICKET = "Merci de votre visite !";
        auto cable =
            models::creer_produit("Câble USB-C 1 m", std::nullopt, "", "", 900, 1500, 10).first;
        auto coque = models::creer_produit("Coque", std::nullopt, "", "", 1000, 3000, 10).first;
        vente =
            sales::finaliser_vente({{cable, 2, 1500}, {coque, 1, 3000}}, "Espèces", "alice").first;
    }

    // Flags any output that is not exactly one page, and returns an empty page then, so the
    // asserts that follow fail instead of indexing out of range.
    test::PagePdf page(const std::string& chemin) {
        auto pages = test::lire_pdf(chemin);
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? test::PagePdf{} : pages[0];
    }

    // Line texts in page order; blanks used for padding inside a line come back as a single space.
    static std::vector<std::string> textes(const test::PagePdf& p) {
        std::vector<std::string> t;
        for (const auto& l : p.lignes)
            t.push_back(l.texte);
        return t;
    }

    // Id of the fixture's sale, used in the file name, the "Ticket #" line and the QR reference.
    std::int64_t vente = 0;
};

// A separator fills the 35 columns of the 58 mm roll.
const std::string SEP(35, '-');

TEST_F(Recu, Complet58mm) {
    auto chemin = ticket::generer_ticket(vente);
    EXPECT_EQ(chemin,
              (config::TICKETS_DIR / ("ticket_" + std::to_string(vente) + ".pdf")).string());
    auto p = page(chemin);
    EXPECT_NEAR(p.largeur, 164.41, 0.01);
    // 17.01 pt of margins + 68.03 pt of QR block + 200 pt of lines = 285.04 pt.
    EXPECT_NEAR(p.hauteur, 285.04, 0.01);  // 6 mm + 24 mm + 20 lines of 10 pt

    const std::string id = std::to_string(vente);
    // poppler merges the padding blanks of a line into one space
    std::vector<std::string> attendu = {"MA BOUTIQUE ÉTOILE",
                                        "12 rue du Marché, Dakar",
                                        "Tel: 77 000 00 00",
                                        SEP,
                                        "Ticket #" + id,
                                        "01/05/2024 14:03",
                                        "Vendeur: alice",
                                        "Caisse: Caisse 1",
                                        SEP,
                                        "Câble USB-C 1 m 3 000",
                                        "2 x 1 500",
                                        "Coque 3 000",
                                        SEP,
                                        "TOTAL: 6 000 FCFA",
                                        "Espèces 6 000",
                                        SEP,
                                        "Réf. ticket : VENTE-" + id,
                                        SEP,
                                        "Merci de votre visite !"};
    EXPECT_EQ(textes(p), attendu);

    // Index 16, the reference line, is the first line below the QR block, so every baseline from
    // there on drops a further 24 mm.
    const double milieu = 164.41 / 2, marge = 3 * pdf::MM, haut = 285.04 - marge;
    const double apres_qr = 24 * pdf::MM;
    for (std::size_t i = 0; i < p.lignes.size(); ++i) {
        SCOPED_TRACE(p.lignes[i].texte);
        const auto& l = p.lignes[i];
        const auto& mot = l.mots.front();
        // Each baseline sits one font size (7 pt) below the top of its line.
        double y = haut - 10.0 * static_cast<double>(i) - 7 - (i >= 16 ? apres_qr : 0);
        EXPECT_NEAR(test::ligne_de_base(mot), y, 0.01);
        EXPECT_DOUBLE_EQ(mot.taille, 7);
        bool gras = i == 0 || i == 13, centre = i <= 2 || i == 16 || i == 18;
        EXPECT_EQ(mot.police, gras ? "Courier-Bold" : "Courier");
        if (centre) {
            EXPECT_NEAR(l.centre(), milieu, 0.01);
        } else if (i == 10) {
            EXPECT_NEAR(l.gauche(), marge + 2 * 4.2, 0.01);  // under the name, indented
        } else if (i != 13) {
            EXPECT_NEAR(l.gauche(), marge, 0.01);
        }
    }
    // The amounts end at the right margin; the total is pushed there by 18 blanks.
    const double droite = marge + 35 * 4.2;
    EXPECT_NEAR(p.lignes[9].droite(), droite, 0.01);
    EXPECT_NEAR(p.lignes[11].droite(), droite, 0.01);
    EXPECT_NEAR(p.lignes[13].droite(), droite, 0.01);
    // "TOTAL: 6 000 FCFA" is 17 characters, so 35 − 17 = 18 blanks come before it.
    EXPECT_NEAR(p.lignes[13].gauche(), marge + 18 * 4.2, 0.01);
    EXPECT_NEAR(p.lignes[9].mots[4].gauche, marge + 30 * 4.2, 0.01) << "total after 29 + 1 chars";

    // The QR code, 22 mm square, centred under the separator, reads back.
    auto rendu = test::rendre_page(chemin, 0, 300);
    // The QR top sits 16 lines below the page top. The samples are taken two modules (side / 25)
    // in from its top-left corner, which must be dark, and one point inside the corner, which must
    // be white.
    double qr_haut = haut - 16 * 10.0, cote = 22 * pdf::MM;
    auto noir = [&](double x, double y) { return rendu.au_point(x, y).r < 128; };
    EXPECT_TRUE(noir(milieu - cote / 2 + 2 * cote / 25 + 1, qr_haut - 2 * cote / 25 - 1));
    EXPECT_FALSE(noir(milieu - cote / 2 + 1, qr_haut - 1)) << "white border";
    // Decoding the rendered page must give exactly one code, carrying the sale's reference.
    EXPECT_EQ(test::decoder_codes(rendu), std::vector<std::string>{"QR-Code:VENTE-" + id});
}

TEST_F(Recu, LogoEnTeteDansUneBandeDe18mm) {
    // A solid blue 60 × 20 image is written at the logo path, so generer_ticket picks it up.
    test::ecrire_png_essai(config::LOGO_TICKET, 60, 20, test::SortePng::rvba8,
                           [](unsigned, unsigned) {
                               return test::Rvba{0, 0, 200, 255};
                           });
    auto chemin = ticket::generer_ticket(vente);
    auto p = page(chemin);
    // The logo adds an 18 mm band above the name, and every text line moves down by that amount.
    EXPECT_NEAR(p.hauteur, 285.04 + 18 * pdf::MM, 0.01);
    EXPECT_EQ(p.lignes.front().texte, "MA BOUTIQUE ÉTOILE");
    const double marge = 3 * pdf::MM, haut = p.hauteur - marge;
    EXPECT_NEAR(test::ligne_de_base(p.lignes.front().mots[0]), haut - 18 * pdf::MM - 7, 0.01);
    // 60 x 20 fitted in 147.4 x 45.35: 136 x 45.35 centred.
    auto rendu = test::rendre_page(chemin, 0, 144);
    auto bleu = [&](double x, double y) {
        return rendu.au_point(x, y).b > 150 && rendu.au_point(x, y).r < 50;
    };
    // The band's box is 147.4 × 45.35 pt, the text width by 16 mm. At ratio 3 the logo becomes 136
    // pt wide, from about x 14.2 to 150.2, so x 16 is blue and x 10 is not. It covers only the top
    // 16 mm of the band, so 16 mm down is already outside it.
    EXPECT_TRUE(bleu(164.41 / 2, haut - 8 * pdf::MM));
    EXPECT_TRUE(bleu(16, haut - 8 * pdf::MM));
    EXPECT_FALSE(bleu(10, haut - 8 * pdf::MM));
    EXPECT_FALSE(bleu(164.41 / 2, haut - 16 * pdf::MM - 1));
}

TEST_F(Recu, UnGrandLogoEstReduitALaResolutionDuTicket) {
    // A photograph as logo: noise does not compress, so an image embedded whole would
    // weigh megabytes in every receipt.
    test::ecrire_png_essai(
        config::LOGO_TICKET, 3000, 1000, test::SortePng::rvba8, [](unsigned x, unsigned y) {
            // Pseudo-random noise with red and green from 0 to 63 and blue from 200 to 255: it
            // does not compress, and any sample still reads blue.
            const unsigned h = (x * 2654435761u) ^ (y * 40503u);
            return test::Rvba{static_cast<unsigned char>(h & 0x3F),
                              static_cast<unsigned char>((h >> 8) & 0x3F),
                              static_cast<unsigned char>(200 + (h >> 16) % 56), 255};
        });
    auto chemin = ticket::generer_ticket(vente);
    // The 600 000-byte limit can only hold if the 3000 × 1000 image was shrunk before it was
    // embedded.
    EXPECT_LT(fs::file_size(chemin), 600'000u);
    auto rendu = test::rendre_page(chemin, 0, 144);
    const double haut = page(chemin).hauteur - 3 * pdf::MM;
    EXPECT_GT(rendu.au_point(164.41 / 2, haut - 8 * pdf::MM).b, 150);
    // The next receipt reuses the shrunk picture; a changed file is read again.
    EXPECT_LT(fs::file_size(ticket::generer_ticket(vente)), 600'000u);
}

TEST_F(Recu, LogoQuiNEstPasUneImageLaisseSaBandeVide) {
    // A file that is not an image still reserves the band, but draws nothing into it; the text
    // keeps all 19 lines.
    std::ofstream(config::LOGO_TICKET) << "pas une image";
    auto p = page(ticket::generer_ticket(vente));
    EXPECT_NEAR(p.hauteur, 285.04 + 18 * pdf::MM, 0.01);
    EXPECT_EQ(p.lignes.size(), 19u);
}

TEST_F(Recu, SansQrLaPageRaccourcit) {
    // Turning the QR off removes its 24 mm block and two lines, the reference and its separator:
    // 17 lines remain.
    const double sans_bloc = 285.04 - 24 * pdf::MM - 2 * 10;
    config::QR_VENTE_SUR_TICKET = false;
    auto p = page(ticket::generer_ticket(vente));
    EXPECT_NEAR(p.hauteur, sans_bloc, 0.01);
    EXPECT_EQ(p.lignes.size(), 17u);
    EXPECT_EQ(p.lignes[15].texte, SEP);
    EXPECT_EQ(p.lignes[16].texte, "Merci de votre visite !");

    // The QR picture cannot be written (a folder holds its name): same receipt.
    config::QR_VENTE_SUR_TICKET = true;
    // A directory created at the path of the QR picture stops it from being written; the receipt
    // then comes out exactly as if the QR were turned off.
    fs::create_directories(config::TICKETS_DIR / ("qr_vente_" + std::to_string(vente) + ".png") /
                           "x");
    auto q = page(ticket::generer_ticket(vente));
    EXPECT_NEAR(q.hauteur, sans_bloc, 0.01);
    EXPECT_EQ(textes(q), textes(p));
}

TEST_F(Recu, SansVendeurNiPiedMaisAvecLaDerniereLigneVide) {
    // A sale with no seller argument, on a product with SKU "ACC-0002", with empty footer, address
    // and telephone.
    auto id = models::produit_par_sku("ACC-0002")->id;
    auto seule = sales::finaliser_vente({{id, 1, 3000}}, "Carte").first;
    config::PIED_TICKET = "";
    config::ADRESSE_BOUTIQUE = "";
    config::TEL_BOUTIQUE = "";
    auto p = page(ticket::generer_ticket(seule));
    auto t = textes(p);
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& s) { return s.rfind("Vendeur", 0) == 0; }),
              0);
    // Without a footer the last printed line is the separator; the blank line at the foot still
    // counts in the height.
    EXPECT_EQ(t.back(), SEP);
    // name, sep, ticket, date, till, sep, 1 line, sep, total, payment, sep, ref, sep, empty: 14
    EXPECT_NEAR(p.hauteur, 6 * pdf::MM + 24 * pdf::MM + 14 * 10, 0.01);
}

TEST_F(Recu, Rouleau80mm) {
    // At 80 mm the font is 8 pt with an 11 pt leading, and separators are 43 columns wide.
    config::LARGEUR_TICKET_MM = 80;
    auto p = page(ticket::generer_ticket(vente));
    EXPECT_NEAR(p.largeur, 226.77, 0.01);
    EXPECT_NEAR(p.hauteur, 6 * pdf::MM + 24 * pdf::MM + 20 * 11, 0.01);
    EXPECT_EQ(p.lignes[3].texte, std::string(43, '-'));
    EXPECT_DOUBLE_EQ(p.lignes[3].mots[0].taille, 8);
    // The separator at index 12 ends at the right margin: 8.50 + 43 × 4.8.
    EXPECT_NEAR(p.lignes[12].droite(), 3 * pdf::MM + 43 * 4.8, 0.01);
}

// Long shop name, address, footer and article names on both rolls: every word inside the
// margins, nothing lost, and the page as tall as its wrapped lines.
TEST_F(Recu, LesLongsTextesPassentALaLigne) {
    config::NOM_BOUTIQUE = "Boutique des accessoires téléphoniques de la gare routière";
    config::ADRESSE_BOUTIQUE = "Immeuble Les Cocotiers, 3e étage, avenue Cheikh Anta Diop, Dakar";
    config::PIED_TICKET = "Merci et à bientôt ! Garantie 7 jours sur présentation du ticket.";
    const std::string nom_long = "Protège-écran verre trempé 9H intégral pour Galaxy A54 noir";
    auto id = models::creer_produit(nom_long, std::nullopt, "", "", 500, 2500, 10).first;
    // Three units at 2 500 give a total of 7 500, which is printed as the words "7" and "500".
    auto v = sales::finaliser_vente({{id, 3, 2500}}, "Mobile Money", "alice").first;

    auto mots_de = [](const std::string& t) {
        std::vector<std::string> m;
        std::istringstream in(t);
        for (std::string w; in >> w;)
            m.push_back(w);
        return m;
    };
    // Each roll checks the same sale against its own geometry, so the wrapped widths differ
    // between the two.
    for (int largeur : {58, 80}) {
        SCOPED_TRACE(largeur);
        config::LARGEUR_TICKET_MM = largeur;
        const auto g = ticket::detail::geometrie(largeur);
        auto p = page(ticket::generer_ticket(v));
        std::vector<std::string> lus;
        for (const auto& m : p.mots) {
            SCOPED_TRACE(m.texte);
            EXPECT_GE(m.gauche, g.marge - 0.01);
            EXPECT_LE(m.droite, g.largeur - g.marge + 0.01);
            EXPECT_GE(m.bas, 0);
            EXPECT_LE(m.haut, p.hauteur);
            lus.push_back(m.texte);
        }
        // Every word of the long texts is printed whole, in order (the article's name
        // around its total, then its quantity and unit price).
        auto droite = std::find(lus.begin(), lus.end(), "7");
        ASSERT_LE(droite + 2, lus.end());
        EXPECT_EQ(*(droite + 1), "500");
        lus.erase(droite, droite + 2);
        auto fois = std::find(lus.begin(), lus.end(), "x");
        ASSERT_TRUE(fois != lus.begin() && fois + 3 <= lus.end());
        EXPECT_EQ(std::vector<std::string>(fois - 1, fois + 3),
                  (std::vector<std::string>{"3", "x", "2", "500"}));
        lus.erase(fois - 1, fois + 3);
        for (const std::string& t : {texte::majuscules(config::NOM_BOUTIQUE),
                                     config::ADRESSE_BOUTIQUE, config::PIED_TICKET, nom_long}) {
            auto attendus = mots_de(t);
            auto debut = std::search(lus.begin(), lus.end(), attendus.begin(), attendus.end());
            EXPECT_NE(debut, lus.end()) << t;
        }
        // One more line than poppler sees: the blank one at the foot.
        EXPECT_NEAR(
            p.hauteur,
            2 * g.marge + 24 * pdf::MM + static_cast<double>(p.lignes.size() + 1) * g.interligne,
            0.01);
        // Quantity and amount on the article's first line, against the right margin.
        auto article = std::find_if(p.lignes.begin(), p.lignes.end(),
                                    [](auto& l) { return l.texte.rfind("Protège-écran", 0) == 0; });
        ASSERT_NE(article, p.lignes.end());
        // The amount stays on the name's first line, even though the name wraps over several
        // lines.
        EXPECT_TRUE(article->texte.ends_with(" 7 500")) << article->texte;
        EXPECT_NEAR(article->droite(), g.marge + static_cast<double>(g.caracteres) * g.chasse,
                    0.01);
    }
}

TEST_F(Recu, ReimpressionMemeFichierEtVenteInconnueNEcritRien) {
    auto premier = ticket::generer_ticket(vente);
    // A second call returns the same path.
    EXPECT_EQ(ticket::generer_ticket(vente), premier);
    // A copy never writes over the receipt first handed over.
    const auto avant = fs::last_write_time(premier);
    // Passing true writes a separate "_duplicata" file and leaves the first receipt's write time
    // as it was.
    const auto copie = ticket::generer_ticket(vente, true);
    EXPECT_EQ(fs::path(copie).filename(), "ticket_" + std::to_string(vente) + "_duplicata.pdf");
    EXPECT_EQ(fs::last_write_time(premier), avant);
    // The folder is emptied first, so the check at the end sees only what the failing call might
    // have written.
    fs::remove_all(config::TICKETS_DIR);
    fs::create_directories(config::TICKETS_DIR);
    try {
        // An unknown sale id raises ErreurMetier with this exact message, and no file is created.
        ticket::generer_ticket(vente + 100);
        ADD_FAILURE() << "no error";
    } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(), "Vente introuvable.");
    }
    EXPECT_TRUE(fs::is_empty(config::TICKETS_DIR));
}

}  // namespace
