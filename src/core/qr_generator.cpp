/*
 * Turns text into QR code pictures. encoder asks libqrencode for the symbol, modules_qr copies its
 * dark modules into a flat row-by-row grid, and ecrire_qr scales that grid into a greyscale PNG
 * with a white border. generer_qr encodes a SKU and writes it under QR_DIR, using nom_image so
 * that different SKUs get different file names. generer_qr_vente encodes "VENTE-" plus a sale id
 * and writes it under TICKETS_DIR.
 */
#include "core/qr_generator.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/config.h"
#include "pdf/png.h"

namespace qr_generator {

namespace detail {

namespace {
constexpr int PIXELS_MODULE_QR = 10;
constexpr int BORDURE_QR = 2;  // modules

constexpr unsigned ECI_UTF8 = 26;

struct LibererQr {
    void operator()(QRcode* q) const { QRcode_free(q); }
};
struct LibererEntree {
    void operator()(QRinput* e) const { QRinput_free(e); }
};

bool ascii(const std::string& t) {
    return std::all_of(t.begin(), t.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Case-sensitive 8-bit mode in the smallest version (0), so the reader gets the exact
// text back. Beyond ASCII the bytes are UTF-8 and the symbol says so (ECI 26): without
// it readers guess another character set.
QRcode* encoder(const std::string& donnee) {
    // Pure ASCII needs no ECI header, so the one-call string encoder is enough; the final 1 asks
    // for case-sensitive input.
    if (ascii(donnee))
        return QRcode_encodeString(donnee.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    // entree is freed by LibererEntree on every return, including the failure returns below.
    std::unique_ptr<QRinput, LibererEntree> entree(QRinput_new2(0, QR_ECLEVEL_M));
    if (!entree || QRinput_appendECIheader(entree.get(), ECI_UTF8) != 0 ||
        QRinput_append(entree.get(), QR_MODE_8, static_cast<int>(donnee.size()),
                       reinterpret_cast<const unsigned char*>(donnee.data())) != 0)
        return nullptr;
    return QRcode_encodeInput(entree.get());
}
}  // namespace

ModulesQr modules_qr(const std::string& donnee) {
    // Cleared first so that only an ERANGE set by this encoding, which libqrencode uses for input
    // too long, selects the length message.
    errno = 0;
    std::unique_ptr<QRcode, LibererQr> qr(encoder(donnee));
    if (!qr) {
        if (errno == ERANGE)
            throw std::runtime_error("Texte trop long pour un code QR.");
        if (donnee.empty())
            throw std::runtime_error("Code QR impossible pour un texte vide.");
        throw std::runtime_error("Code QR impossible pour « " + donnee + " ».");
    }
    ModulesQr m;
    m.cote = qr->width;
    // One flag per module, row by row: a 21-module symbol gives 441 flags, read back by noir(x, y)
    // at y * cote + x.
    m.noirs.resize(static_cast<std::size_t>(m.cote) * static_cast<std::size_t>(m.cote));
    for (std::size_t i = 0; i < m.noirs.size(); ++i)
        m.noirs[i] = (qr->data[i] & 1) != 0;
    return m;
}

std::string ecrire_qr(const std::string& donnee, const std::filesystem::path& chemin) {
    const ModulesQr qr = modules_qr(donnee);
    // Example: a 21-module symbol plus 2 border modules on each side is 25 modules, so a 250 × 250
    // pixel image.
    const int modules = qr.cote + 2 * BORDURE_QR;
    pdf::Pixels img;
    img.largeur = img.hauteur = static_cast<std::uint32_t>(modules * PIXELS_MODULE_QR);
    img.format = pdf::FormatPixels::gris;
    img.octets.assign(static_cast<std::size_t>(img.largeur) * img.hauteur, 0xFF);
    for (int my = 0; my < qr.cote; ++my)
        for (int mx = 0; mx < qr.cote; ++mx) {
            if (!qr.noir(mx, my))
                continue;
            for (int dy = 0; dy < PIXELS_MODULE_QR; ++dy) {
                // Each dark module becomes ten rows of ten black bytes, shifted by the border:
                // module (0, 0) covers pixels 20 to 29 in both directions.
                std::size_t y = static_cast<std::size_t>((my + BORDURE_QR) * PIXELS_MODULE_QR + dy);
                std::size_t x = static_cast<std::size_t>((mx + BORDURE_QR) * PIXELS_MODULE_QR);
                std::fill_n(img.octets.begin() + static_cast<std::ptrdiff_t>(y * img.largeur + x),
                            PIXELS_MODULE_QR, 0x00);
            }
        }
    pdf::ecrire_png(chemin, img);
    return chemin.string();
}

std::string prix(double valeur) {
    return config::format_prix(valeur);
}

// '%' is escaped too, so escaped and plain SKUs never meet: "a/b" gives "a%2Fb.png" while "a%2Fb"
// gives "a%252Fb.png".
std::string nom_image(const std::string& sku) {
    std::string nom;
    for (char c : sku) {
        if (c == '%')
            nom += "%25";
        else if (c == '/')
            nom += "%2F";
        else
            nom += c;
    }
    return nom + ".png";
}

}  // namespace detail

std::string generer_qr(const std::string& sku) {
    return detail::ecrire_qr(sku, config::QR_DIR / detail::nom_image(sku));
}

std::string generer_qr_vente(std::int64_t sale_id) {
    // A negative id keeps its minus sign: -5 gives "VENTE--5" and qr_vente_-5.png.
    std::string id = std::to_string(sale_id);
    return detail::ecrire_qr("VENTE-" + id, config::TICKETS_DIR / ("qr_vente_" + id + ".png"));
}

}  // namespace qr_generator
