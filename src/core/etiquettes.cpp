// A4 label sheets: a grid of cells, one label per cell, new pages as needed.
#include <algorithm>
#include <functional>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/qr_generator.h"
#include "pdf/canevas.h"

namespace qr_generator {

namespace {

constexpr double MARGE_MM = 8.0;
constexpr int RANGEES = 8;
constexpr double HAUT_IMAGE_MM = 4.0;  // the picture's top below the cell's top

struct Cellule {
    double gauche, bas, largeur, hauteur;  // points
    double haut() const { return bas + hauteur; }
    double milieu() const { return gauche + largeur / 2; }
};

// The name cut to `max` characters, the last one replaced by an ellipsis when cut.
std::string raccourcir(const std::string& nom, std::size_t max) {
    if (texte::longueur(nom) <= max)
        return nom;
    return texte::tronquer(nom, max - 1) + "…";
}

std::filesystem::path chemin_sortie(const std::optional<std::string>& nom_fichier,
                                    const std::string& prefixe) {
    if (!nom_fichier || nom_fichier->empty())
        return config::EXPORTS_DIR /
               (prefixe + horloge::formater(horloge::maintenant(), "%Y%m%d_%H%M%S") + ".pdf");
    // Only the last component counts: the sheet never leaves the exports folder.
    std::filesystem::path nom = std::filesystem::path(*nom_fichier).filename();
    if (nom.empty() || nom == "." || nom == "..")
        throw ErreurMetier("Nom de fichier invalide : « " + *nom_fichier + " ».");
    return config::EXPORTS_DIR / nom;
}

// Lays the labels out: each product max(1, copies) times, row by row from the top,
// a new page after each full one.
std::string planche(
    const std::vector<models::Produit>& produits, std::int64_t copies,
    const std::filesystem::path& chemin, int colonnes,
    const std::function<void(pdf::Canevas&, const Cellule&, const models::Produit&)>& etiquette) {
    // Beyond this a sheet runs to thousands of pages and ends in a PDF library error.
    if (copies > qr_generator::COPIES_MAX)
        throw ErreurMetier("Trop de copies : au plus " + std::to_string(qr_generator::COPIES_MAX) +
                           " étiquettes par produit.");
    pdf::Canevas c(chemin, pdf::A4_LARGEUR, pdf::A4_HAUTEUR);
    const double marge = MARGE_MM * pdf::MM;
    const double largeur = (pdf::A4_LARGEUR - 2 * marge) / colonnes;
    const double hauteur = (pdf::A4_HAUTEUR - 2 * marge) / RANGEES;
    const int par_page = colonnes * RANGEES;
    const std::int64_t n = std::max<std::int64_t>(1, copies);
    std::int64_t i = 0;
    for (const auto& p : produits)
        for (std::int64_t k = 0; k < n; ++k, ++i) {
            if (i > 0 && i % par_page == 0)
                c.nouvelle_page();
            const int s = static_cast<int>(i % par_page);
            const int colonne = s % colonnes, rangee = s / colonnes;
            Cellule cell{marge + colonne * largeur,
                         pdf::A4_HAUTEUR - marge - (rangee + 1) * hauteur, largeur, hauteur};
            etiquette(c, cell, p);
        }
    return c.enregistrer();
}

// Draws a picture named by a record, if any; an unreadable one is left out.
void image_facultative(pdf::Canevas& c, const std::optional<std::string>& chemin, double x,
                       double y, double l, double h, pdf::Cadrage cadrage) {
    if (!chemin || chemin->empty())
        return;
    try {
        c.image(*chemin, x, y, l, h, cadrage);
    } catch (const std::exception&) {
        // the label keeps its text
    }
}

}  // namespace

std::string generer_planche_etiquettes(const std::vector<models::Produit>& produits,
                                       std::int64_t copies_par_produit,
                                       const std::optional<std::string>& nom_fichier) {
    return planche(produits, copies_par_produit, chemin_sortie(nom_fichier, "etiquettes_"), 4,
                   [](pdf::Canevas& c, const Cellule& cell, const models::Produit& p) {
                       const double cote = 0.55 * std::min(cell.largeur, cell.hauteur);
                       const double bas = cell.haut() - HAUT_IMAGE_MM * pdf::MM - cote;
                       image_facultative(c, p.qr_path, cell.milieu() - cote / 2, bas, cote, cote,
                                         pdf::Cadrage::etire);
                       c.police("Helvetica-Bold", 6.5);
                       c.texte_centre(cell.milieu(), bas - 4 * pdf::MM, p.sku);
                       c.police("Helvetica", 6);
                       c.texte_centre(cell.milieu(), bas - 8 * pdf::MM, raccourcir(p.nom, 27));
                       c.police("Helvetica-Bold", 7.5);
                       c.texte_centre(cell.milieu(), bas - 13 * pdf::MM,
                                      detail::prix(p.prix_vente));
                   });
}

std::string generer_planche_etiquettes_1d(const std::vector<models::Produit>& produits,
                                          std::int64_t copies_par_produit,
                                          const std::optional<std::string>& nom_fichier) {
    const auto chemin = chemin_sortie(nom_fichier, "etiquettes_cb_");
    if (produits.empty()) {
        pdf::Canevas c(chemin, pdf::A4_LARGEUR, pdf::A4_HAUTEUR);
        c.police("Helvetica", 12);
        c.texte_centre(pdf::A4_LARGEUR / 2, pdf::A4_HAUTEUR / 2, "Aucun produit a etiqueter");
        return c.enregistrer();
    }
    return planche(produits, copies_par_produit, chemin, 3,
                   [](pdf::Canevas& c, const Cellule& cell, const models::Produit& p) {
                       const double l = 0.86 * cell.largeur, h = 0.42 * cell.hauteur;
                       const double bas = cell.haut() - HAUT_IMAGE_MM * pdf::MM - h;
                       image_facultative(c, p.barcode_path, cell.milieu() - l / 2, bas, l, h,
                                         pdf::Cadrage::haut);
                       c.police("Helvetica", 6);
                       c.texte_centre(cell.milieu(), bas - 4 * pdf::MM, raccourcir(p.nom, 31));
                       c.police("Helvetica-Bold", 8);
                       c.texte_centre(cell.milieu(), bas - 10 * pdf::MM,
                                      detail::prix(p.prix_vente));
                   });
}

}  // namespace qr_generator
