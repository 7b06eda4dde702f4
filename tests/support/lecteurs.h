#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Reading generated documents back as their readers would: PDF pages through poppler,
// code pictures through zbar.
namespace test {

namespace fs = std::filesystem;

// One word of a PDF page as poppler extracts it. Coordinates in points, PDF-style:
// origin at the lower left, y upwards; `gauche`/`droite` are the word's horizontal
// extent and `bas`/`haut` its box (poppler's font ascent and descent around the
// baseline).
struct MotPdf {
    std::string texte;
    double gauche = 0, droite = 0, bas = 0, haut = 0;
    std::string police;
    double taille = 0;
    bool espace_apres = false;
};

// A line: the words sharing one baseline, left to right.
struct LignePdf {
    std::string texte;  // words joined by one space where poppler saw a space
    std::vector<MotPdf> mots;
    double gauche() const { return mots.front().gauche; }
    double droite() const { return mots.back().droite; }
    double centre() const { return (gauche() + droite()) / 2; }
};

struct PagePdf {
    double largeur = 0, hauteur = 0;
    std::vector<MotPdf> mots;
    std::vector<LignePdf> lignes;  // top to bottom
};

// Every page of the document; fails the test (ADD_FAILURE) and returns nothing when
// poppler cannot open it.
std::vector<PagePdf> lire_pdf(const fs::path& chemin);

// Baseline of a word drawn in a standard font, from poppler's box: poppler puts the
// box's lower edge at the font's descent below the baseline.
double ligne_de_base(const MotPdf& mot);

// A page rendered as poppler draws it, `ppp` pixels per inch (72: one pixel per
// point), as RGB triples; pixel (0, 0) is the page's upper left corner.
struct Rendu {
    int largeur = 0, hauteur = 0;
    std::vector<unsigned char> rvb;
    // The colour at a point of the page, in PDF coordinates (points, y upwards).
    struct Couleur {
        int r, g, b;
    };
    Couleur au_point(double x_pt, double y_pt) const;
    double ppp = 72;
};
Rendu rendre_page(const fs::path& chemin, int page = 0, double ppp = 72);

// Symbols zbar finds in a picture: "EAN-13:4006381333931", "CODE-128:ACC-0001",
// "QR-Code:VENTE-42".
std::vector<std::string> decoder_codes(const fs::path& png);
// The same on a rendered page (a code printed in a document).
std::vector<std::string> decoder_codes(const Rendu& rendu);

// Pixels of a picture as 8-bit grey, rows top to bottom.
struct ImageGrise {
    unsigned largeur = 0, hauteur = 0;
    std::vector<unsigned char> pixels;
    unsigned char at(unsigned x, unsigned y) const { return pixels[y * largeur + x]; }
};
ImageGrise lire_gris(const fs::path& png);

}  // namespace test

namespace test {

// Test pictures of every PNG kind that reaches the program in the wild.
enum class SortePng { rvba8, rvb16_entrelace, palette, gris, gris_alpha, rvba16 };
struct Rvba {
    unsigned char r, g, b, a;
};
// Writes a PNG of that kind whose pixel (x, y) (y from the top) is couleur(x, y).
// A palette picture keeps at most 256 colours and no alpha.
void ecrire_png_essai(const fs::path& chemin, unsigned largeur, unsigned hauteur, SortePng sorte,
                      Rvba (*couleur)(unsigned x, unsigned y));

}  // namespace test
