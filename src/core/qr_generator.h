#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/progression.h"
#include "database/models.h"

// Code pictures (QR codes of SKUs and sale references, 1-D product barcodes) and the A4
// label sheets that print them.
namespace qr_generator {

// The barcode renderer cannot be loaded; what() is the one line to show the user.
class ModuleCodesBarresManquant : public std::runtime_error {
public:
    explicit ModuleCodesBarresManquant(const std::string& composant)
        : std::runtime_error("Le module '" + composant + "' est requis pour les codes-barres 1D."),
          m_composant(composant) {}
    const std::string& composant() const { return m_composant; }

private:
    std::string m_composant;
};

// QR_DIR/{sku}.png holding the SKU. Write failures reach the caller.
std::string generer_qr(const std::string& sku);
// TICKETS_DIR/qr_vente_{id}.png holding "VENTE-{id}".
std::string generer_qr_vente(std::int64_t sale_id);

// BARCODE_DIR/{sku}.png: EAN-13 of the maker's code when, trimmed, it is 12 or 13
// digits, else Code 128 of the SKU; any failure falls back once to Code 128 of the SKU.
// Throws ModuleCodesBarresManquant first, writing nothing, when the renderer is absent.
std::string generer_code_barres(const std::string& sku,
                                const std::optional<std::string>& code_barres = std::nullopt);

// Copies of one product's label a sheet may hold.
inline constexpr std::int64_t COPIES_MAX = 500;

// A4 sheets of labels in EXPORTS_DIR: QR code, SKU, name and price (4 x 8 per page), or
// barcode, name and price (3 x 8). Each product is repeated max(1, copies) times; more
// than COPIES_MAX is refused (ErreurMetier) before anything is written. A
// given file name keeps only its last component, so the file stays in EXPORTS_DIR;
// the default is etiquettes[_cb]_{YYYYmmdd_HHMMSS}.pdf. Returns the path. The callback
// hears the labels laid out ("Étiquettes") then the writing; when it asks to stop,
// progression::Annulee is thrown and no file (nor temporary one) is left.
std::string generer_planche_etiquettes(const std::vector<models::Produit>& produits,
                                       std::int64_t copies_par_produit = 1,
                                       const std::optional<std::string>& nom_fichier = std::nullopt,
                                       const progression::Rappel& rappel = {});
std::string generer_planche_etiquettes_1d(
    const std::vector<models::Produit>& produits, std::int64_t copies_par_produit = 1,
    const std::optional<std::string>& nom_fichier = std::nullopt,
    const progression::Rappel& rappel = {});

namespace detail {

// The modules of the text's QR code at level M in the smallest version, row by row, no
// border. Throws std::runtime_error with a French sentence when it cannot be encoded.
struct ModulesQr {
    int cote = 0;
    std::vector<bool> noirs;
    bool noir(int x, int y) const {
        return noirs[static_cast<std::size_t>(y) * static_cast<std::size_t>(cote) +
                     static_cast<std::size_t>(x)];
    }
};
ModulesQr modules_qr(const std::string& donnee);

// Encodes the text at level M in the smallest version, 10 px modules, a 2-module white
// border, black on white, and writes the PNG at `chemin` (replaced whole).
std::string ecrire_qr(const std::string& donnee, const std::filesystem::path& chemin);

// An amount as labels print it: format_prix.
std::string prix(double valeur);

// The file name of a code picture for a SKU: the SKU plus ".png", with '%' and '/'
// written %25 and %2F so that no SKU leads out of its folder or onto another's file.
std::string nom_image(const std::string& sku);

// The barcode renderer: the libraries tried in order (tests put a missing one here),
// and the component named in the error.
extern std::vector<std::string> BIBLIOTHEQUES_ZINT;  // the soname built against, then libzint.so
inline const std::string COMPOSANT_ZINT = "libzint";

// Barcode picture geometry, at PPP dots per inch.
inline constexpr double PPP = 300.0;
inline constexpr int PIXELS_PAR_MODULE = 4;  // 0.339 mm, the EAN-13 nominal width
inline constexpr double HAUTEUR_BARRES_MM = 8.0;
inline constexpr double ZONE_CALME_MM = 2.0;
inline constexpr double ECART_TEXTE_MM = 3.0;
inline constexpr double TAILLE_TEXTE_PT = 8.0;
inline const std::filesystem::path POLICE_TEXTE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Millimetres (or points) to whole pixels at PPP.
int pixels_mm(double mm);

// Which symbol a maker's code leads to: EAN-13 of the trimmed code, or Code 128 of the SKU.
struct Symbole {
    bool ean13 = false;
    std::string valeur;
};
Symbole choisir_symbole(const std::string& sku, const std::optional<std::string>& code_barres);

}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::modules_qr;
using detail::ModulesQr;

}  // namespace qr_generator
