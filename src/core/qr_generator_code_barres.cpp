// Product barcodes: zint gives the bars, loaded at run time so that a machine without
// it gets a clear error; the picture itself is composed here to meet exact sizes.
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <utf8proc.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/config.h"
#include "base/texte.h"
#include "core/qr_generator.h"
#include "pdf/png.h"

namespace qr_generator {

namespace detail {

// Tried in order by zint(); replacing the list makes the next call reload from the new one.
std::vector<std::string> BIBLIOTHEQUES_ZINT = {POS_ZINT_SONAME, "libzint.so"};

// Rounded to the nearest pixel: 2 mm is 23.62, so 24 pixels; 8 mm gives 94 and 3 mm gives 35.
int pixels_mm(double mm) {
    return static_cast<int>(std::lround(mm * PPP / 25.4));
}

// Only trimmed all-digit codes of 12 or 13 characters pick EAN-13. A code " 4006381333931 " keeps
// its 13 digits, while "12345", an empty code or none gives Code 128 of the SKU. The check digit
// is not examined here; if zint refuses the code, generer_code_barres retries with Code 128.
Symbole choisir_symbole(const std::string& sku, const std::optional<std::string>& code_barres) {
    std::string code = texte::trim(code_barres.value_or(""));
    bool chiffres = !code.empty() && std::all_of(code.begin(), code.end(),
                                                 [](char c) { return c >= '0' && c <= '9'; });
    if (chiffres && (code.size() == 12 || code.size() == 13))
        return {true, code};
    return {false, sku};
}

}  // namespace detail

namespace {

using namespace detail;

// The few entry points used, looked up in the loaded library.
struct Zint {
    void* bibliotheque = nullptr;
    zint_symbol* (*creer)() = nullptr;
    void (*detruire)(zint_symbol*) = nullptr;
    int (*encoder)(zint_symbol*, const unsigned char*, int, int) = nullptr;
};

// The loaded library and the list it came from, kept for the process so that each barcode does not
// reopen it.
std::optional<Zint> g_zint;
std::vector<std::string> g_noms_charges;

std::optional<Zint> ouvrir(const std::string& nom) {
    // RTLD_NOW resolves the library's symbols at once, so a broken library fails here rather than
    // on first use.
    void* h = ::dlopen(nom.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return std::nullopt;
    Zint z;
    z.bibliotheque = h;
    z.creer = reinterpret_cast<zint_symbol* (*)()>(::dlsym(h, "ZBarcode_Create"));
    z.detruire = reinterpret_cast<void (*)(zint_symbol*)>(::dlsym(h, "ZBarcode_Delete"));
    z.encoder = reinterpret_cast<int (*)(zint_symbol*, const unsigned char*, int, int)>(
        ::dlsym(h, "ZBarcode_Encode_and_Buffer_Vector"));
    auto version = reinterpret_cast<int (*)()>(::dlsym(h, "ZBarcode_Version"));
    // The symbol structure is the header's: only its own minor version may be used.
    bool version_ok = version && (POS_ZINT_VERSION == 0 || version() / 100 == POS_ZINT_VERSION);
    // A missing entry point or a version mismatch closes the handle, so the next name in the list
    // is tried.
    if (!z.creer || !z.detruire || !z.encoder || !version_ok) {
        ::dlclose(h);
        return std::nullopt;
    }
    return z;
}

// Reuses the cached library while BIBLIOTHEQUES_ZINT equals the list it was loaded from; otherwise
// it closes that library and walks the current list. When none opens, the cache stays empty, so
// the next call tries again.
const Zint& zint() {
    if (g_zint && g_noms_charges == BIBLIOTHEQUES_ZINT)
        return *g_zint;
    if (g_zint)
        ::dlclose(g_zint->bibliotheque);
    g_zint.reset();
    for (const auto& nom : BIBLIOTHEQUES_ZINT)
        if ((g_zint = ouvrir(nom)))
            break;
    if (!g_zint)
        throw ModuleCodesBarresManquant(COMPOSANT_ZINT);
    g_noms_charges = BIBLIOTHEQUES_ZINT;
    return *g_zint;
}

// The bars of one symbol, one flag per module, and its human-readable text.
struct Barres {
    std::vector<bool> modules;
    std::string texte;
};

Barres encoder(const Zint& z, const Symbole& s) {
    // The symbol is released by zint's own delete function whatever happens below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(z.creer(), z.detruire);
    if (!sym)
        throw std::bad_alloc();
    sym->symbology = s.ean13 ? BARCODE_EANX : BARCODE_CODE128;
    sym->input_mode = UNICODE_MODE;  // UTF-8 text, read back as the same characters
    // zint draws no text; composer renders it itself to control its size and its gap below the
    // bars.
    sym->show_hrt = 0;
    int r = z.encoder(sym.get(), reinterpret_cast<const unsigned char*>(s.valeur.data()),
                      static_cast<int>(s.valeur.size()), 0);
    // Results below ZINT_ERROR are warnings and are accepted.
    if (r >= ZINT_ERROR || !sym->vector || sym->width <= 0)
        throw std::runtime_error("Code-barres impossible pour « " + s.valeur +
                                 " » : " + sym->errtxt);
    // The bars' overall extent is taken as sym->width modules. Example: 95 modules over 190 vector
    // units give 2 units per module, so a rectangle 6 units from the start and 4 wide sets modules
    // 3 and 4.
    float debut = 1e30f, fin = -1e30f;
    for (auto* b = sym->vector->rectangles; b; b = b->next) {
        debut = std::min(debut, b->x);
        fin = std::max(fin, b->x + b->width);
    }
    Barres barres;
    barres.modules.assign(static_cast<std::size_t>(sym->width), false);
    const double unite = (fin - debut) / sym->width;  // vector units per module
    for (auto* b = sym->vector->rectangles; b; b = b->next) {
        auto de = std::lround((b->x - debut) / unite);
        auto n = std::lround(b->width / unite);
        // The bound on sym->width keeps a rounding overshoot at the right end inside the vector.
        for (long i = de; i < de + n && i < sym->width; ++i)
            barres.modules[i] = true;
    }
    // For EAN-13 the printed digits are zint's, which include the check digit it adds to a
    // 12-digit code; Code 128 prints the SKU as given.
    barres.texte = s.ean13 ? reinterpret_cast<const char*>(sym->text) : s.valeur;
    return barres;
}

// DejaVu Sans through FreeType, loaded once.
struct Police {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~Police() {
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
};

FT_Face police() {
    // Static, so the face and library are released at program exit, and a failed face load keeps
    // the library for the next attempt.
    static Police p;
    if (p.face)
        return p.face;
    if (!p.lib && FT_Init_FreeType(&p.lib) != 0)
        throw std::runtime_error("FreeType indisponible.");
    if (FT_New_Face(p.lib, POLICE_TEXTE.c_str(), 0, &p.face) != 0) {
        // Cleared so that a failed load is retried on the next call instead of returning an
        // unusable face.
        p.face = nullptr;
        throw std::runtime_error("Police introuvable : " + POLICE_TEXTE.string());
    }
    return p.face;
}

// A line of text as grey coverage, with its inked box relative to the pen's start on
// the baseline.
struct TexteRendu {
    int gauche = 0, droite = 0, haut = 0, bas = 0;  // y downwards; haut < 0 above the baseline
    int descente = 0;                               // the font's descent, in pixels
    struct Glyphe {
        int x, y, l, h;
        std::vector<unsigned char> couverture;
    };
    std::vector<Glyphe> glyphes;
};

TexteRendu rendre_texte(const std::string& s) {
    FT_Face f = police();
    // FreeType sizes are 26.6 fixed point, 64 units per point, at PPP in both directions.
    const auto taille = static_cast<FT_F26Dot6>(TAILLE_TEXTE_PT * 64);
    const auto ppp = static_cast<FT_UInt>(PPP);
    if (FT_Set_Char_Size(f, 0, taille, ppp, ppp) != 0)
        throw std::runtime_error("Taille de police refusée.");
    TexteRendu t;
    // Rounded up to whole pixels: a descender of -120 units gives (120 + 63) / 64 = 2 pixels.
    t.descente = static_cast<int>((-f->size->metrics.descender + 63) / 64);
    long stylo = 0;  // 26.6
    FT_UInt precedent = 0;
    bool premier = true;
    std::size_t i = 0;
    while (i < s.size()) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        // An invalid UTF-8 byte is drawn as '?' and skipped alone, so the rest of the string still
        // renders.
        if (n <= 0) {
            cp = '?';
            n = 1;
        }
        i += static_cast<std::size_t>(n);
        FT_UInt index = FT_Get_Char_Index(f, static_cast<FT_ULong>(cp));
        if (precedent && index && FT_HAS_KERNING(f)) {
            FT_Vector k;
            if (FT_Get_Kerning(f, precedent, index, FT_KERNING_DEFAULT, &k) == 0)
                stylo += k.x;
        }
        // A glyph that fails to load is left out without moving the pen or becoming the kerning
        // partner.
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // Blank glyphs such as spaces have no bitmap: they only move the pen and do not widen the
        // inked box.
        if (bm.width > 0 && bm.rows > 0) {
            TexteRendu::Glyphe gl;
            // The pen is rounded to the nearest pixel, then shifted by the glyph's bearing; y is
            // negative above the baseline.
            gl.x = static_cast<int>((stylo + 32) / 64) + g->bitmap_left;
            gl.y = -g->bitmap_top;
            gl.l = static_cast<int>(bm.width);
            gl.h = static_cast<int>(bm.rows);
            gl.couverture.resize(static_cast<std::size_t>(gl.l) * gl.h);
            for (int r = 0; r < gl.h; ++r)
                std::memcpy(&gl.couverture[static_cast<std::size_t>(r) * gl.l],
                            bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch,
                            static_cast<std::size_t>(gl.l));
            // With no inked glyph at all, the box stays at zero and composer gets a zero text
            // width.
            if (premier) {
                t.gauche = gl.x, t.droite = gl.x + gl.l, t.haut = gl.y, t.bas = gl.y + gl.h;
                premier = false;
            } else {
                t.gauche = std::min(t.gauche, gl.x);
                t.droite = std::max(t.droite, gl.x + gl.l);
                t.haut = std::min(t.haut, gl.y);
                t.bas = std::max(t.bas, gl.y + gl.h);
            }
            t.glyphes.push_back(std::move(gl));
        }
        stylo += g->advance.x;
        precedent = index;
    }
    return t;
}

// Bars of the set height between the quiet zones, then the text centred under them,
// its inked top the set gap below the bars.
pdf::Pixels composer(const Barres& b) {
    const int zone = pixels_mm(ZONE_CALME_MM);
    const int hauteur_barres = pixels_mm(HAUTEUR_BARRES_MM);
    const int ecart = pixels_mm(ECART_TEXTE_MM);
    const int largeur_barres = static_cast<int>(b.modules.size()) * PIXELS_PAR_MODULE;
    TexteRendu t = rendre_texte(b.texte);
    const int largeur_texte = t.droite - t.gauche;

    pdf::Pixels img;
    img.format = pdf::FormatPixels::gris;
    // Example for EAN-13: 95 modules × 4 = 380 pixels, plus two 24-pixel quiet zones, gives 428
    // unless the text is wider.
    const int largeur = std::max(largeur_barres, largeur_texte) + 2 * zone;
    // Places the baseline so the text's inked top, t.haut above it, lands ecart below the bars:
    // with haut = -25 it is 94 + 35 + 25 = 154.
    const int ligne_base = hauteur_barres + ecart - t.haut;
    // Leaves room below the baseline for both the font's descent and the lowest ink.
    const int hauteur = ligne_base + std::max(t.descente, t.bas);
    img.largeur = static_cast<std::uint32_t>(largeur);
    img.hauteur = static_cast<std::uint32_t>(hauteur);
    img.octets.assign(static_cast<std::size_t>(largeur) * hauteur, 0xFF);
    auto px = [&](int x, int y) -> unsigned char& {
        return img.octets[static_cast<std::size_t>(y) * largeur + x];
    };

    const int x_barres = (largeur - largeur_barres) / 2;
    for (std::size_t m = 0; m < b.modules.size(); ++m) {
        if (!b.modules[m])
            continue;
        for (int y = 0; y < hauteur_barres; ++y)
            for (int k = 0; k < PIXELS_PAR_MODULE; ++k)
                px(x_barres + static_cast<int>(m) * PIXELS_PAR_MODULE + k, y) = 0x00;
    }
    // Subtracting t.gauche centres the inked box rather than the pen's starting point.
    const int x_texte = (largeur - largeur_texte) / 2 - t.gauche;
    for (const auto& g : t.glyphes)
        for (int r = 0; r < g.h; ++r)
            for (int c = 0; c < g.l; ++c) {
                int x = x_texte + g.x + c, y = ligne_base + g.y + r;
                // Ink that would fall outside the image is dropped.
                if (x < 0 || y < 0 || x >= largeur || y >= hauteur)
                    continue;
                auto encre = static_cast<unsigned char>(255 - g.couverture[r * g.l + c]);
                // Coverage becomes grey ink, and the darker of the existing and new pixel wins, so
                // overlapping glyphs never lighten each other.
                px(x, y) = std::min(px(x, y), encre);
            }
    return img;
}

void dessiner(const Zint& z, const Symbole& s, const std::filesystem::path& chemin) {
    pdf::ecrire_png(chemin, composer(encoder(z, s)), PPP);
}

}  // namespace

std::string generer_code_barres(const std::string& sku,
                                const std::optional<std::string>& code_barres) {
    // Loaded first so a missing renderer throws ModuleCodesBarresManquant before any file is
    // touched.
    const Zint& z = zint();
    const auto chemin = config::BARCODE_DIR / nom_image(sku);
    try {
        dessiner(z, choisir_symbole(sku, code_barres), chemin);
    } catch (const std::exception&) {
        dessiner(z, Symbole{false, sku}, chemin);  // one more try; its failure goes up
    }
    return chemin.string();
}

}  // namespace qr_generator
