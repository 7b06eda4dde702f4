#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Reads a PNG file as grey, RGB or RGBA 8-bit samples: grey stays grey, colour becomes
// RGB, and an alpha channel is kept only when some pixel is not fully opaque.
// Throws ImageIllisible.
Pixels lire_png(const std::filesystem::path& chemin);

// A plain PNG (8-bit, not interlaced) of the pixels; with a resolution, a pHYs chunk
// states it in dots per inch.
std::vector<std::uint8_t> encoder_png(const Pixels& pixels,
                                      std::optional<double> points_par_pouce = std::nullopt);

// encoder_png written to the file (replaced whole). Throws ErreurEcriture.
void ecrire_png(const std::filesystem::path& chemin, const Pixels& pixels,
                std::optional<double> points_par_pouce = std::nullopt);

}  // namespace pdf
