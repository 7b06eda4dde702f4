#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "pdf/haru.h"

namespace pdf {

// How a picture takes its box: stretched to it, or scaled to fit inside it keeping its
// aspect ratio, centred in the box or against the middle of its top edge.
enum class Cadrage { etire, centre, haut };

// A page canvas: pages of one size, drawn with the standard fonts and PNG pictures, then
// saved at the path. Lengths in points, origin at the lower left, y upwards.
class Canevas {
public:
    // The document, with its first page already open.
    Canevas(std::filesystem::path chemin, double largeur, double hauteur);

    double largeur() const { return m_largeur; }
    double hauteur() const { return m_hauteur; }

    // The font for the following strings: a standard font name (Helvetica,
    // Helvetica-Bold, Courier, Courier-Bold...) and a size in points.
    void police(std::string_view nom, double taille);

    // A UTF-8 string with its baseline starting at (x, y), or centred on x.
    void texte(double x, double y, std::string_view utf8);
    void texte_centre(double x, double y, std::string_view utf8);
    // Width of a string in the current font.
    double largeur_texte(std::string_view utf8);

    // A PNG picture in the box whose lower left corner is (x, y). Throws ImageIllisible
    // when the file cannot be read as a picture; the page is then left untouched.
    void image(const std::filesystem::path& png, double x, double y, double largeur, double hauteur,
               Cadrage cadrage = Cadrage::etire);
    // Pixels already read (a picture shrunk once for many documents), loaded once per key.
    void image(const std::string& cle, const Pixels& pixels, double x, double y, double largeur,
               double hauteur, Cadrage cadrage = Cadrage::etire);

    // Closes the current page and opens a new one of the same size.
    void nouvelle_page();

    // Writes the file (replacing it); returns its path as text. Throws ErreurEcriture.
    std::string enregistrer();

    DocumentHaru& document() { return m_doc; }
    HPDF_Page page() const { return m_page; }

private:
    void appliquer_police();
    void poser(HPDF_Image img, double x, double y, double largeur, double hauteur, Cadrage cadrage);

    std::filesystem::path m_chemin;
    double m_largeur;
    double m_hauteur;
    DocumentHaru m_doc;
    HPDF_Page m_page = nullptr;
    HPDF_Font m_police = nullptr;
    double m_taille = 12.0;
    bool m_police_posee = false;  // is the current font set on the current page?
};

}  // namespace pdf
