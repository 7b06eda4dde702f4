/*
 * Writes test PNGs in several colour types, bit depths and interlacing: ecrire_png_essai asks the
 * callback for every pixel's colour, lays it into byte rows in the layout the chosen kind needs,
 * building a palette on the way for palette pictures, then ecrire_libpng writes those rows
 * unchanged through libpng's full writer.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <vector>

#include "support/lecteurs.h"

namespace test {

namespace {
// libpng's own writer (the simplified one cannot interlace); nothing here needs
// unwinding when libpng jumps back.
bool ecrire_libpng(FILE* f, unsigned largeur, unsigned hauteur, int profondeur, int type,
                   int entrelace, png_colorp palette, int couleurs, png_bytepp lignes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the structures are freed and the write reported
    // as failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, largeur, hauteur, profondeur, type, entrelace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette is set only for palette pictures; the other kinds pass none.
    if (couleurs > 0)
        png_set_PLTE(png, info, palette, couleurs);
    png_set_rows(png, info, lignes);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

void ecrire_png_essai(const fs::path& chemin, unsigned largeur, unsigned hauteur, SortePng sorte,
                      Rvba (*couleur)(unsigned x, unsigned y)) {
    // Defaults fit rvba8, 8-bit RGBA at 4 bytes per pixel; each other case changes only what
    // differs, e.g. rvba16 keeps RGBA but doubles the depth, giving 8 bytes.
    int type = PNG_COLOR_TYPE_RGB_ALPHA, profondeur = 8, entrelace = PNG_INTERLACE_NONE;
    std::size_t par_pixel = 4;
    switch (sorte) {
        case SortePng::rvba8:
            break;
        case SortePng::rvb16_entrelace:
            type = PNG_COLOR_TYPE_RGB, profondeur = 16, entrelace = PNG_INTERLACE_ADAM7,
            par_pixel = 6;
            break;
        case SortePng::palette:
            type = PNG_COLOR_TYPE_PALETTE, par_pixel = 1;
            break;
        case SortePng::gris:
            type = PNG_COLOR_TYPE_GRAY, par_pixel = 1;
            break;
        case SortePng::gris_alpha:
            type = PNG_COLOR_TYPE_GRAY_ALPHA, par_pixel = 2;
            break;
        case SortePng::rvba16:
            profondeur = 16, par_pixel = 8;
            break;
    }

    // Rows first, in plain C++; libpng below only copies them out.
    std::vector<std::vector<png_byte>> lignes(hauteur, std::vector<png_byte>(largeur * par_pixel));
    std::vector<png_color> palette;
    std::map<std::uint32_t, png_byte> index;
    for (unsigned y = 0; y < hauteur; ++y)
        for (unsigned x = 0; x < largeur; ++x) {
            Rvba c = couleur(x, y);
            png_byte* o = &lignes[y][x * par_pixel];
            switch (sorte) {
                case SortePng::rvba8:
                    o[0] = c.r, o[1] = c.g, o[2] = c.b, o[3] = c.a;
                    break;
                case SortePng::rvb16_entrelace:
                    for (int k = 0; k < 3; ++k) {
                        png_byte v = k == 0 ? c.r : k == 1 ? c.g : c.b;
                        // A 16-bit sample repeats the 8-bit value in both bytes, i.e. v × 257, so
                        // 0x80 becomes 0x8080 and scales back exactly to 0x80.
                        o[2 * k] = v, o[2 * k + 1] = v;
                    }
                    break;
                case SortePng::rvba16:
                    for (int k = 0; k < 4; ++k) {
                        png_byte v = k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a;
                        o[2 * k] = v, o[2 * k + 1] = v;
                    }
                    break;
                case SortePng::palette: {
                    // Colours are keyed by RGB alone, alpha ignored; indices follow first
                    // appearance, so the first colour seen is 0 and the next new one 1.
                    std::uint32_t cle = (c.r << 16) | (c.g << 8) | c.b;
                    auto [it, nouveau] = index.emplace(cle, static_cast<png_byte>(palette.size()));
                    if (nouveau)
                        palette.push_back({c.r, c.g, c.b});
                    o[0] = it->second;
                    break;
                }
                case SortePng::gris:
                    // Grey pictures take the red channel as their level.
                    o[0] = c.r;
                    break;
                case SortePng::gris_alpha:
                    o[0] = c.r, o[1] = c.a;
                    break;
            }
        }
    // libpng takes an array of row pointers; they point into lignes, which must live until the
    // write ends.
    std::vector<png_bytep> pointeurs;
    for (auto& l : lignes)
        pointeurs.push_back(l.data());

    FILE* f = std::fopen(chemin.c_str(), "wb");
    // ASSERT_NE returns from this function on failure, so no write is attempted without a file.
    ASSERT_NE(f, nullptr) << chemin;
    bool ok = ecrire_libpng(f, largeur, hauteur, profondeur, type, entrelace, palette.data(),
                            static_cast<int>(palette.size()), pointeurs.data());
    std::fclose(f);
    EXPECT_TRUE(ok) << "libpng n'a pas pu écrire " << chemin;
}

}  // namespace test
