/*
 * Wraps one libharu document. libharu's error callback only records the first error code in a heap
 * Etat. verifier, called after libharu steps, turns that record into an ErreurPdf after clearing
 * it and libharu's sticky error. Fonts are cached by name and images by key, so each is loaded
 * into the document once. enregistrer serialises the document into libharu's memory stream, copies
 * the bytes out and passes them to the atomic file writer.
 */
#include "pdf/haru.h"

#include <cstdio>
#include <vector>

#include "pdf/cp1252.h"
#include "pdf/fichier.h"
#include "pdf/png.h"

namespace pdf {

// Runs inside libharu's C code, so it only stores the code and does not throw; later errors are
// ignored until verifier clears the record.
void DocumentHaru::noter_erreur(HPDF_STATUS code, HPDF_STATUS detail, void* etat) {
    auto* e = static_cast<Etat*>(etat);
    if (e->code == HPDF_OK) {  // the first error is the telling one
        e->code = code;
        e->detail = detail;
    }
}

// Etat is allocated first because its address is handed to HPDF_New as the callback's user data.
DocumentHaru::DocumentHaru() : m_etat(std::make_unique<Etat>()) {
    m_doc.reset(HPDF_New(&DocumentHaru::noter_erreur, m_etat.get()));
    if (!m_doc)
        throw ErreurPdf("PDF : document impossible à créer (mémoire).", HPDF_FAILD_TO_ALLOC_MEM, 0);
    // Errors from these setup calls are only recorded; verifier below reports the first of them.
    HPDF_SetCompressionMode(doc(), HPDF_COMP_ALL);
    HPDF_SetInfoAttr(doc(), HPDF_INFO_CREATOR, "Vimarda");
    verifier("création du document");
}

void DocumentHaru::verifier(std::string_view operation) {
    if (m_etat->code == HPDF_OK)
        return;
    // The record and libharu's error are reset before throwing, so the document stays usable after
    // the caller catches the exception.
    Etat e = *m_etat;
    *m_etat = Etat{};
    HPDF_ResetError(doc());
    char code[32];
    // The code is printed as at least four hex digits, so 4117 becomes "0x1015".
    std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(e.code));
    throw ErreurPdf("PDF : échec de « " + std::string(operation) + " » (erreur libharu " + code +
                        ", détail " + std::to_string(e.detail) + ").",
                    e.code, e.detail);
}

HPDF_Page DocumentHaru::ajouter_page(double largeur, double hauteur) {
    HPDF_Page page = HPDF_AddPage(doc());
    // Checked before the page is used, since a failed HPDF_AddPage gives no usable page.
    verifier("nouvelle page");
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(largeur));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(hauteur));
    verifier("taille de page");
    return page;
}

HPDF_Font DocumentHaru::police(std::string_view nom) {
    // The comparator std::less<> lets a string_view search the map without building a string.
    if (auto it = m_polices.find(nom); it != m_polices.end())
        return it->second;
    std::string n(nom);
    // WinAnsiEncoding matches the CP1252 bytes produced by vers_cp1252 for drawing and measuring.
    HPDF_Font f = HPDF_GetFont(doc(), n.c_str(), "WinAnsiEncoding");
    verifier("police " + n);
    // A font is cached only after verifier passes, so an unknown name is never stored and throws
    // again on each request.
    m_polices.emplace(n, f);
    return f;
}

HPDF_Image DocumentHaru::image_png(const std::filesystem::path& chemin) {
    // The path string is also the key image_pixels stores under, so a file loaded once is found
    // here without being read again.
    if (auto it = m_images.find(chemin.string()); it != m_images.end())
        return it->second;
    return image_pixels(chemin.string(), lire_png(chemin));
}

HPDF_Image DocumentHaru::image_pixels(const std::string& cle, const Pixels& px) {
    if (auto it = m_images.find(cle); it != m_images.end())
        return it->second;
    HPDF_Image img = nullptr;
    if (px.format == FormatPixels::rvba) {
        // Transparency: libharu builds the soft mask from a plain PNG of the pixels.
        std::vector<std::uint8_t> png = encoder_png(px);
        img = HPDF_LoadPngImageFromMem(doc(), png.data(), static_cast<HPDF_UINT>(png.size()));
    } else {
        // Opaque: the samples as they are, without a PNG round trip.
        img = HPDF_LoadRawImageFromMem(
            doc(), px.octets.data(), px.largeur, px.hauteur,
            px.format == FormatPixels::gris ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    }
    // A libharu error and a null image are both reported as ImageIllisible after clearing
    // libharu's error; nothing is cached, so a later call tries again.
    if (m_etat->code != HPDF_OK || !img) {
        *m_etat = Etat{};
        HPDF_ResetError(doc());
        throw ImageIllisible("Image illisible : " + cle);
    }
    m_images.emplace(cle, img);
    return img;
}

void DocumentHaru::enregistrer(const std::filesystem::path& chemin) {
    HPDF_SaveToStream(doc());
    verifier("écriture du document");
    std::vector<std::uint8_t> octets(HPDF_GetStreamSize(doc()));
    // The stream position is set back to the start so that the read below begins at the first
    // byte.
    HPDF_ResetStream(doc());
    HPDF_UINT32 taille = static_cast<HPDF_UINT32>(octets.size());
    // taille goes in as the buffer's capacity and comes back as the number of bytes actually read.
    HPDF_ReadFromStream(doc(), octets.data(), &taille);
    // Reading up to the end reports HPDF_STREAM_EOF, which is not a failure here.
    if (m_etat->code == HPDF_STREAM_EOF) {
        *m_etat = Etat{};
        HPDF_ResetError(doc());
    }
    verifier("lecture du document");
    // The buffer is trimmed to the bytes the stream actually gave.
    octets.resize(taille);
    ecrire_fichier(chemin, octets);
}

// Font widths are in thousandths of the font size: a width of 5000 at size 10 gives 50 points.
// Empty text, or text that vers_cp1252 turns into nothing, returns 0 without asking libharu.
double largeur_texte(HPDF_Font police, double taille, std::string_view utf8) {
    std::string t = vers_cp1252(utf8);
    if (t.empty())
        return 0.0;
    HPDF_TextWidth w = HPDF_Font_TextWidth(police, reinterpret_cast<const HPDF_BYTE*>(t.data()),
                                           static_cast<HPDF_UINT>(t.size()));
    return w.width * taille / 1000.0;
}

}  // namespace pdf
