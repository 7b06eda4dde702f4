#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// PNG pictures through libpng's simplified API: every file, whatever its kind
// (interlaced, 16-bit, palette, grey), is read as plain 8-bit samples.
namespace pdf {

// A picture that cannot be read (missing, not a PNG, damaged).
class ImageIllisible : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FormatPixels { gris, rvb, rvba };

struct Pixels {
    std::uint32_t largeur = 0;
    std::uint32_t hauteur = 0;
    FormatPixels format = FormatPixels::gris;
    std::vector<std::uint8_t> octets;  // rows top to bottom, no padding

    std::size_t canaux() const;
};

// The largest picture read: its header is checked before any pixel memory is taken.
struct LimitesImage {
    std::uint32_t cote_max = 8000;
    std::uint64_t pixels_max = 40'000'000;
};

// Reads a PNG file as grey, RGB or RGBA 8-bit samples: grey stays grey, colour becomes
// RGB, and an alpha channel is kept only when some pixel is not fully opaque.
// Throws ImageIllisible, also for a picture beyond the limits.
Pixels lire_png(const std::filesystem::path& chemin, const LimitesImage& limites = {});
// The same from bytes in memory.
Pixels lire_png_memoire(std::span<const std::uint8_t> octets, const LimitesImage& limites = {});

// The picture shrunk to fit within the box, proportions kept (a copy when it fits).
Pixels reduire(const Pixels& source, std::uint32_t largeur_max, std::uint32_t hauteur_max);

// A plain PNG (8-bit, not interlaced; 1-bit for grey pixels that are only black and
// white) of the pixels; with a resolution, a pHYs chunk
// states it in dots per inch.
std::vector<std::uint8_t> encoder_png(const Pixels& pixels,
                                      std::optional<double> points_par_pouce = std::nullopt);

// encoder_png written to the file (replaced whole). Throws ErreurEcriture.
void ecrire_png(const std::filesystem::path& chemin, const Pixels& pixels,
                std::optional<double> points_par_pouce = std::nullopt);

}  // namespace pdf
