/*
 * Canevas draws on a libharu document: the constructor opens the first page in Helvetica, text is
 * converted to CP1252 before output, pictures are sized by poser, and each drawing call is
 * followed by a verifier check. The font is applied lazily; m_police_posee records whether the
 * current page has it, and both police and nouvelle_page clear it.
 */
#include "pdf/canevas.h"

#include <algorithm>

#include "pdf/cp1252.h"
#include "pdf/png.h"

namespace pdf {

Canevas::Canevas(std::filesystem::path chemin, double largeur, double hauteur)
    : m_chemin(std::move(chemin)), m_largeur(largeur), m_hauteur(hauteur) {
    m_page = m_doc.ajouter_page(largeur, hauteur);
    m_police = m_doc.police("Helvetica");
}

void Canevas::police(std::string_view nom, double taille) {
    m_police = m_doc.police(nom);
    m_taille = taille;
    m_police_posee = false;
}

void Canevas::appliquer_police() {
    if (m_police_posee)
        return;
    // Sets the font only once per page and font choice.
    HPDF_Page_SetFontAndSize(m_page, m_police, static_cast<HPDF_REAL>(m_taille));
    m_doc.verifier("choix de la police");
    m_police_posee = true;
}

void Canevas::texte(double x, double y, std::string_view utf8) {
    std::string t = vers_cp1252(utf8);
    // A string that is empty after conversion draws nothing.
    if (t.empty())
        return;
    HPDF_Page_BeginText(m_page);
    appliquer_police();
    HPDF_Page_TextOut(m_page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), t.c_str());
    HPDF_Page_EndText(m_page);
    m_doc.verifier("texte");
}

void Canevas::texte_centre(double x, double y, std::string_view utf8) {
    // Shifts left by half the width in the current font.
    texte(x - largeur_texte(utf8) / 2.0, y, utf8);
}

double Canevas::largeur_texte(std::string_view utf8) {
    double l = pdf::largeur_texte(m_police, m_taille, utf8);
    m_doc.verifier("largeur du texte");
    return l;
}

void Canevas::image(const std::filesystem::path& png, double x, double y, double largeur,
                    double hauteur, Cadrage cadrage) {
    poser(m_doc.image_png(png), x, y, largeur, hauteur, cadrage);
}

void Canevas::image(const std::string& cle, const Pixels& pixels, double x, double y,
                    double largeur, double hauteur, Cadrage cadrage) {
    poser(m_doc.image_pixels(cle, pixels), x, y, largeur, hauteur, cadrage);
}

void Canevas::poser(HPDF_Image img, double x, double y, double largeur, double hauteur,
                    Cadrage cadrage) {
    double l = largeur, h = hauteur;
    if (cadrage != Cadrage::etire) {
        double iw = HPDF_Image_GetWidth(img), ih = HPDF_Image_GetHeight(img);
        // Fits the picture in the box. For example, a 200×100 image in a 50×50 box scales by 0.25
        // to 50×25, then moves up 12.5 points when centred, or 25 for haut.
        double echelle = std::min(largeur / iw, hauteur / ih);
        l = iw * echelle;
        h = ih * echelle;
        x += (largeur - l) / 2.0;
        y += cadrage == Cadrage::centre ? (hauteur - h) / 2.0 : hauteur - h;
    }
    HPDF_Page_DrawImage(m_page, img, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                        static_cast<HPDF_REAL>(l), static_cast<HPDF_REAL>(h));
    m_doc.verifier("image");
}

void Canevas::nouvelle_page() {
    m_page = m_doc.ajouter_page(m_largeur, m_hauteur);
    m_police_posee = false;
}

std::string Canevas::enregistrer() {
    m_doc.enregistrer(m_chemin);
    return m_chemin.string();
}

}  // namespace pdf
