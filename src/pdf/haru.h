#pragma once

#include <hpdf.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pdf/png.h"

// One libharu document owned the C++ way: freed on every path, and its errors turned
// into exceptions in our own code (libharu's handler only records them, since nothing
// may be thrown through C frames).
namespace pdf {

// Points per millimetre, and the A4 page in points.
inline constexpr double MM = 72.0 / 25.4;
inline constexpr double A4_LARGEUR = 210.0 * MM;
inline constexpr double A4_HAUTEUR = 297.0 * MM;

// An error reported by libharu (code and detail as libharu numbers them).
class ErreurPdf : public std::runtime_error {
public:
    ErreurPdf(const std::string& message, unsigned long code, unsigned long detail)
        : std::runtime_error(message), m_code(code), m_detail(detail) {}
    unsigned long code() const { return m_code; }
    unsigned long detail() const { return m_detail; }

private:
    unsigned long m_code;
    unsigned long m_detail;
};

class DocumentHaru {
public:
    DocumentHaru();
    DocumentHaru(DocumentHaru&&) noexcept = default;
    DocumentHaru& operator=(DocumentHaru&&) noexcept = default;

    HPDF_Doc doc() const { return m_doc.get(); }

    // Throws ErreurPdf when libharu recorded an error since the last check, after
    // clearing it (libharu's errors are sticky). `operation` names what was attempted.
    void verifier(std::string_view operation);

    // A page of the given size in points, appended at the end.
    HPDF_Page ajouter_page(double largeur, double hauteur);

    // One of the 14 standard fonts, encoded WinAnsi (see vers_cp1252). Throws ErreurPdf
    // for a name libharu does not know.
    HPDF_Font police(std::string_view nom);

    // The PNG file as a libharu image, normalised first (lire_png) so that interlaced,
    // 16-bit and palette files are drawn right; transparency is kept. A path already
    // loaded into this document is not read again. Throws ImageIllisible.
    HPDF_Image image_png(const std::filesystem::path& chemin);
    // Pixels already read, as a libharu image loaded once per key.
    HPDF_Image image_pixels(const std::string& cle, const Pixels& pixels);

    // Writes the whole document to the file, replacing it whole. Throws ErreurEcriture
    // when the file cannot be written, ErreurPdf when libharu fails.
    void enregistrer(const std::filesystem::path& chemin);

private:
    struct Etat {
        HPDF_STATUS code = HPDF_OK;
        HPDF_STATUS detail = 0;
    };
    struct Liberer {
        void operator()(HPDF_Doc d) const { HPDF_Free(d); }
    };
    static void noter_erreur(HPDF_STATUS code, HPDF_STATUS detail, void* etat);

    std::unique_ptr<Etat> m_etat;  // on the heap: libharu keeps its address
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, Liberer> m_doc;
    std::map<std::string, HPDF_Font, std::less<>> m_polices;
    std::map<std::string, HPDF_Image, std::less<>> m_images;
};

// Width in points of a UTF-8 text in a font and size (as drawn after vers_cp1252).
double largeur_texte(HPDF_Font police, double taille, std::string_view utf8);

}  // namespace pdf
