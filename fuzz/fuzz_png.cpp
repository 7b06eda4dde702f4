// PNG files from outside (the shop's logo). The harness repairs every chunk's CRC so that
// mutations reach the decoder instead of stopping at the checksum, and leaves the
// declared size as it comes: the reader's own limit is what keeps memory bounded.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "pdf/png.h"

namespace {
std::uint32_t lire_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    static const std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> png(SIGNATURE, SIGNATURE + 8);
    png.insert(png.end(), data, data + taille);
    // Chunks: length, type, data, CRC over type and data.
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint32_t longueur = lire_u32(&png[pos]);
        if (longueur > png.size() - pos - 12)
            break;
        const std::size_t fin = pos + 8 + longueur;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, &png[pos + 4], static_cast<uInt>(4 + longueur)));
        png[fin] = static_cast<std::uint8_t>(crc >> 24);
        png[fin + 1] = static_cast<std::uint8_t>(crc >> 16);
        png[fin + 2] = static_cast<std::uint8_t>(crc >> 8);
        png[fin + 3] = static_cast<std::uint8_t>(crc);
        pos = fin + 4;
    }
    try {
        pdf::Pixels p = pdf::lire_png_memoire(png);
        (void)pdf::reduire(p, 64, 64);
    } catch (const pdf::ImageIllisible&) {
    }
    return 0;
}
