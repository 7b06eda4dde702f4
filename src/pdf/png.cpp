#include "pdf/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/fichier.h"

namespace pdf {

namespace {

png_uint_32 format_png(FormatPixels f) {
    switch (f) {
        case FormatPixels::gris:
            return PNG_FORMAT_GRAY;
        case FormatPixels::rvb:
            return PNG_FORMAT_RGB;
        case FormatPixels::rvba:
            return PNG_FORMAT_RGBA;
    }
    return PNG_FORMAT_GRAY;
}

// Keeps only the colour samples of RGBA pixels that are all opaque.
void retirer_alpha(Pixels& p) {
    const std::size_t n = static_cast<std::size_t>(p.largeur) * p.hauteur;
    for (std::size_t i = 0; i < n; ++i)
        if (p.octets[i * 4 + 3] != 0xFF)
            return;
    for (std::size_t i = 0; i < n; ++i)
        std::memmove(&p.octets[i * 3], &p.octets[i * 4], 3);
    p.octets.resize(n * 3);
    p.format = FormatPixels::rvb;
}

void ecrire_u32(std::vector<std::uint8_t>& v, std::size_t pos, std::uint32_t x) {
    v[pos] = static_cast<std::uint8_t>(x >> 24);
    v[pos + 1] = static_cast<std::uint8_t>(x >> 16);
    v[pos + 2] = static_cast<std::uint8_t>(x >> 8);
    v[pos + 3] = static_cast<std::uint8_t>(x);
}

// Inserts a pHYs chunk right after IHDR (signature 8 bytes + IHDR chunk 25 bytes).
void ajouter_resolution(std::vector<std::uint8_t>& png, double ppp) {
    constexpr std::size_t APRES_IHDR = 8 + 25;
    auto par_metre = static_cast<std::uint32_t>(std::lround(ppp / 0.0254));
    std::vector<std::uint8_t> bloc(4 + 4 + 9 + 4);
    ecrire_u32(bloc, 0, 9);
    std::memcpy(&bloc[4], "pHYs", 4);
    ecrire_u32(bloc, 8, par_metre);
    ecrire_u32(bloc, 12, par_metre);
    bloc[16] = 1;  // unit: the metre
    auto crc = crc32(0L, bloc.data() + 4, 4 + 9);
    ecrire_u32(bloc, 17, static_cast<std::uint32_t>(crc));
    png.insert(png.begin() + APRES_IHDR, bloc.begin(), bloc.end());
}

// Label and barcode pictures are black on white only: one bit per pixel, rows unfiltered,
// is a fraction of the bytes to deflate and makes them several times faster than libpng's
// adaptive filters on 8-bit samples (they are re-created whenever missing, so their size
// and the writer's choices matter less than the time a sheet of new labels takes).
bool deux_tons(const Pixels& p) {
    return p.format == FormatPixels::gris &&
           std::all_of(p.octets.begin(), p.octets.end(),
                       [](std::uint8_t o) { return o == 0x00 || o == 0xFF; });
}

void ajouter_bloc(std::vector<std::uint8_t>& png, const char type[4],
                  const std::vector<std::uint8_t>& donnees) {
    const std::size_t debut = png.size();
    png.resize(debut + 8);
    ecrire_u32(png, debut, static_cast<std::uint32_t>(donnees.size()));
    std::memcpy(&png[debut + 4], type, 4);
    png.insert(png.end(), donnees.begin(), donnees.end());
    const auto crc = crc32(0L, png.data() + debut + 4, static_cast<uInt>(4 + donnees.size()));
    png.resize(png.size() + 4);
    ecrire_u32(png, png.size() - 4, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> encoder_png_un_bit(const Pixels& p) {
    const std::size_t par_ligne = 1 + (std::size_t{p.largeur} + 7) / 8;
    std::vector<std::uint8_t> brut(par_ligne * p.hauteur, 0);
    for (std::uint32_t y = 0; y < p.hauteur; ++y) {
        std::uint8_t* ligne = &brut[y * par_ligne + 1];  // after the filter byte (none)
        const std::uint8_t* source = &p.octets[std::size_t{y} * p.largeur];
        for (std::uint32_t x = 0; x < p.largeur; ++x)
            if (source[x])
                ligne[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    uLongf taille = compressBound(static_cast<uLong>(brut.size()));
    std::vector<std::uint8_t> idat(taille);
    if (compress2(idat.data(), &taille, brut.data(), static_cast<uLong>(brut.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("PNG : compression impossible");
    idat.resize(taille);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr(13, 0);
    ecrire_u32(ihdr, 0, p.largeur);
    ecrire_u32(ihdr, 4, p.hauteur);
    ihdr[8] = 1;  // bit depth; colour type 0 (grey), deflate, no filter method, no interlace
    ajouter_bloc(png, "IHDR", ihdr);
    ajouter_bloc(png, "IDAT", idat);
    ajouter_bloc(png, "IEND", {});
    return png;
}

}  // namespace

std::size_t Pixels::canaux() const {
    return format == FormatPixels::gris ? 1 : format == FormatPixels::rvb ? 3 : 4;
}

namespace {

// Reads the pixels of an image whose header has been read; frees it in every case.
Pixels finir_lecture(png_image& image, const std::string& nom, const LimitesImage& limites) {
    // The size comes from the header alone: a hostile file asks for gigabytes in a few
    // bytes, so it is refused before any pixel memory exists.
    const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
    if (image.width > limites.cote_max || image.height > limites.cote_max ||
        pixels > limites.pixels_max) {
        const std::string taille =
            std::to_string(image.width) + " × " + std::to_string(image.height);
        png_image_free(&image);
        throw ImageIllisible("Image trop grande : " + nom + " (" + taille +
                             " pixels ; au plus 8 000 pixels de côté et 40 millions de pixels).");
    }
    // 16-bit files without gamma information come from ordinary image editors and hold
    // sRGB values; libpng would otherwise take them as linear and lighten them.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Pixels p;
    p.largeur = image.width;
    p.hauteur = image.height;
    const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    const bool couleur = image.format & PNG_FORMAT_FLAG_COLOR;
    p.format = alpha ? FormatPixels::rvba : couleur ? FormatPixels::rvb : FormatPixels::gris;
    image.format = format_png(p.format);
    p.octets.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.octets.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        throw ImageIllisible("Image illisible : " + nom + " (" + message + ")");
    }
    if (p.format == FormatPixels::rvba)
        retirer_alpha(p);
    return p;
}

png_image image_vide() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return image;
}

}  // namespace

Pixels lire_png(const std::filesystem::path& chemin, const LimitesImage& limites) {
    png_image image = image_vide();
    if (!png_image_begin_read_from_file(&image, chemin.c_str()))
        throw ImageIllisible("Image illisible : " + chemin.string() + " (" + image.message + ")");
    return finir_lecture(image, chemin.string(), limites);
}

Pixels lire_png_memoire(std::span<const std::uint8_t> octets, const LimitesImage& limites) {
    png_image image = image_vide();
    if (!png_image_begin_read_from_memory(&image, octets.data(), octets.size()))
        throw ImageIllisible(std::string("Image illisible (") + image.message + ")");
    return finir_lecture(image, "image en mémoire", limites);
}

Pixels reduire(const Pixels& source, std::uint32_t largeur_max, std::uint32_t hauteur_max) {
    if (source.largeur <= largeur_max && source.hauteur <= hauteur_max)
        return source;
    const double echelle = std::min(static_cast<double>(largeur_max) / source.largeur,
                                    static_cast<double>(hauteur_max) / source.hauteur);
    Pixels r;
    r.format = source.format;
    r.largeur = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(source.largeur * echelle));
    r.hauteur = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(source.hauteur * echelle));
    const std::size_t c = source.canaux();
    r.octets.assign(std::size_t{r.largeur} * r.hauteur * c, 0);
    // Each target pixel is the mean of the source pixels it covers (a box filter): a
    // shrunk logo keeps its thin lines as grey instead of dropping them.
    for (std::uint32_t y = 0; y < r.hauteur; ++y) {
        const std::uint32_t y0 =
            static_cast<std::uint32_t>(std::uint64_t{y} * source.hauteur / r.hauteur);
        const std::uint32_t y1 = std::max(
            y0 + 1, static_cast<std::uint32_t>(std::uint64_t{y + 1} * source.hauteur / r.hauteur));
        for (std::uint32_t x = 0; x < r.largeur; ++x) {
            const std::uint32_t x0 =
                static_cast<std::uint32_t>(std::uint64_t{x} * source.largeur / r.largeur);
            const std::uint32_t x1 = std::max(
                x0 + 1,
                static_cast<std::uint32_t>(std::uint64_t{x + 1} * source.largeur / r.largeur));
            std::uint64_t somme[4] = {0, 0, 0, 0};
            for (std::uint32_t sy = y0; sy < y1; ++sy)
                for (std::uint32_t sx = x0; sx < x1; ++sx)
                    for (std::size_t k = 0; k < c; ++k)
                        somme[k] += source.octets[(std::size_t{sy} * source.largeur + sx) * c + k];
            const std::uint64_t n = std::uint64_t{y1 - y0} * (x1 - x0);
            for (std::size_t k = 0; k < c; ++k)
                r.octets[(std::size_t{y} * r.largeur + x) * c + k] =
                    static_cast<std::uint8_t>((somme[k] + n / 2) / n);
        }
    }
    return r;
}

std::vector<std::uint8_t> encoder_png(const Pixels& pixels, std::optional<double> ppp) {
    if (deux_tons(pixels) && pixels.largeur > 0 && pixels.hauteur > 0) {
        std::vector<std::uint8_t> png = encoder_png_un_bit(pixels);
        if (ppp)
            ajouter_resolution(png, *ppp);
        return png;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.largeur;
    image.height = pixels.hauteur;
    image.format = format_png(pixels.format);
    // One pass into a buffer of the worst-case size (asking libpng for the exact size
    // first would compress the picture twice).
    png_alloc_size_t taille = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> sortie(taille);
    if (!png_image_write_to_memory(&image, sortie.data(), &taille, 0, pixels.octets.data(), 0,
                                   nullptr))
        throw std::runtime_error(std::string("PNG : ") + image.message);
    sortie.resize(taille);
    if (ppp)
        ajouter_resolution(sortie, *ppp);
    return sortie;
}

void ecrire_png(const std::filesystem::path& chemin, const Pixels& pixels,
                std::optional<double> ppp) {
    ecrire_fichier(chemin, encoder_png(pixels, ppp));
}

}  // namespace pdf
