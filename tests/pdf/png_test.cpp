// Pictures are checked against a size limit from their header, before any pixel memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/png.h"
#include "support/maison.h"

namespace {

void u32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int d = 24; d >= 0; d -= 8)
        v.push_back(static_cast<std::uint8_t>(x >> d));
}

void bloc(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    u32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> corps(type, type + 4);
    corps.insert(corps.end(), data.begin(), data.end());
    png.insert(png.end(), corps.begin(), corps.end());
    u32(png, static_cast<std::uint32_t>(crc32(0, corps.data(), static_cast<uInt>(corps.size()))));
}

// A well-formed PNG (valid CRCs) declaring any size, with one short compressed row.
std::vector<std::uint8_t> png_declarant(std::uint32_t largeur, std::uint32_t hauteur) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    u32(ihdr, largeur);
    u32(ihdr, hauteur);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    bloc(png, "IHDR", ihdr);
    std::vector<std::uint8_t> zero(1024, 0);
    std::vector<std::uint8_t> idat(compressBound(zero.size()));
    uLongf n = idat.size();
    compress(idat.data(), &n, zero.data(), zero.size());
    idat.resize(n);
    bloc(png, "IDAT", idat);
    bloc(png, "IEND", {});
    return png;
}

TEST(Png, UneTailleHorsLimitesEstRefuseeSurLaFoiDeSonEnTete) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> refusees = {
        {100000, 100000}, {8001, 1}, {1, 8001}, {7000, 6000}};  // the last: 42 million pixels
    for (auto [l, h] : refusees) {
        const auto png = png_declarant(l, h);
        EXPECT_LT(png.size(), 3000u);
        try {
            pdf::lire_png_memoire(png);
            ADD_FAILURE() << l << " x " << h << " accepté";
        } catch (const pdf::ImageIllisible& e) {
            EXPECT_THAT(e.what(), testing::StartsWith("Image trop grande : "));
            EXPECT_THAT(e.what(),
                        testing::HasSubstr(std::to_string(l) + " × " + std::to_string(h)));
        }
    }
    // The same from a file, the way a logo is read.
    test::MaisonTemp maison;
    const auto png = png_declarant(100000, 100000);
    const auto chemin = maison.chemin() / "logo.png";
    std::ofstream(chemin, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_THROW(pdf::lire_png(chemin), pdf::ImageIllisible);
}

TEST(Png, LaLimiteElleMemeEstLue) {
    pdf::Pixels ligne;
    ligne.largeur = 8000;
    ligne.hauteur = 1;
    ligne.octets.assign(8000, 0x80);
    const auto lu = pdf::lire_png_memoire(pdf::encoder_png(ligne));
    EXPECT_EQ(lu.largeur, 8000u);
    EXPECT_EQ(lu.octets, ligne.octets);
}

// Black-and-white grey pictures (labels, barcodes) are written one bit per pixel and read
// back as the same 8-bit samples, with their resolution; any other grey stays 8-bit.
TEST(Png, UneImageNoirEtBlancSEcritSurUnBitEtSeRelitPareille) {
    for (const std::uint32_t largeur : {1u, 7u, 8u, 9u, 290u}) {
        pdf::Pixels p;
        p.largeur = largeur;
        p.hauteur = 3;
        for (std::uint32_t i = 0; i < largeur * 3; ++i)
            p.octets.push_back((i * 7 + i / largeur) % 3 == 0 ? 0x00 : 0xFF);
        const auto png = pdf::encoder_png(p, 300.0);
        ASSERT_GT(png.size(), 25u);
        EXPECT_EQ(png[24], 1) << largeur;  // IHDR's bit depth
        const auto lu = pdf::lire_png_memoire(png);
        EXPECT_EQ(lu.largeur, largeur);
        EXPECT_EQ(lu.format, pdf::FormatPixels::gris);
        EXPECT_EQ(lu.octets, p.octets) << largeur;
        EXPECT_NE(std::search(png.begin(), png.end(), std::begin("pHYs"), std::end("pHYs") - 1),
                  png.end());
        p.octets[0] = 0x80;
        EXPECT_EQ(pdf::encoder_png(p)[24], 8) << largeur;
    }
}

TEST(Png, UneReductionMoyenneLesPixelsQuElleCouvre) {
    pdf::Pixels p;
    p.largeur = 4;
    p.hauteur = 2;
    p.octets = {0, 100, 200, 255,  //
                0, 100, 200, 255};
    auto r = pdf::reduire(p, 2, 2);  // proportions kept: 2 x 1
    EXPECT_EQ(r.largeur, 2u);
    EXPECT_EQ(r.hauteur, 1u);
    EXPECT_EQ(r.octets, (std::vector<std::uint8_t>{50, 228}));
    EXPECT_EQ(pdf::reduire(p, 10, 10).octets, p.octets);  // small enough: as it is
}

}  // namespace
