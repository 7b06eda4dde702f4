// A4 label sheets: a grid of cells, one label per cell, new pages as needed.
#include <algorithm>
#include <functional>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/fichier.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/qr_generator.h"
#include "pdf/canevas.h"

namespace qr_generator {

namespace {

constexpr double MARGE_MM = 8.0;
constexpr int RANGEES = 8;
constexpr double HAUT_IMAGE_MM = 4.0;  // the picture's top below the cell's top
// Nothing is drawn nearer a cell's border than this, so that a pre-cut sheet keeps each
// label whole on its own sticker.
constexpr double MARGE_CELLULE_MM = 1.5;
constexpr double DESCENTE = 0.21;      // below the baseline, per point of size (Helvetica)
constexpr double TAILLE_MIN_PT = 4.5;  // a code or price shrinks no further, then is cut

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

// One text line of a label, its baseline `sous_image` below the picture's lower edge.
struct LigneEtiquette {
    std::string texte;
    const char* police;
    double taille;
    double sous_image;  // points
    bool reductible;    // may be set smaller before it is cut
};

// The text in the cell's width less its margins: at its size when it fits, else (codes
// and prices) smaller down to a floor, and cut with "…" if it still does not fit.
void texte_dans_cellule(pdf::Canevas& c, const Cellule& cell, const LigneEtiquette& l,
                        double base) {
    const double place = cell.largeur - 2 * MARGE_CELLULE_MM * pdf::MM;
    c.police(l.police, l.taille);
    std::string t = l.texte;
    double w = c.largeur_texte(t);
    if (w > place && l.reductible) {
        c.police(l.police, std::max(TAILLE_MIN_PT, l.taille * place / w));
        w = c.largeur_texte(t);
    }
    if (w > place) {
        // Cut with an ellipsis; a name shortened already keeps only one.
        std::string corps = t;
        if (corps.ends_with("…"))
            corps.resize(corps.size() - std::string_view("…").size());
        std::size_t n = texte::longueur(corps);
        t = corps + "…";
        while (n > 0 && c.largeur_texte(t) > place)
            t = texte::tronquer(corps, --n) + "…";
    }
    c.texte_centre(cell.milieu(), base, t);
}

// Draws a label: the picture with its top HAUT_IMAGE_MM below the cell's top, then the
// lines. Where the cell is too short for all of it within its margins, the picture
// gives up height (a square stays a square, centred).
void etiquette(pdf::Canevas& c, const Cellule& cell, double image_l, double image_h, bool carre,
               const std::optional<std::string>& image, pdf::Cadrage cadrage,
               const std::vector<LigneEtiquette>& lignes) {
    const double marge = MARGE_CELLULE_MM * pdf::MM;
    const LigneEtiquette& derniere = lignes.back();
    const double sous_image = derniere.sous_image + DESCENTE * derniere.taille;
    const double haut = cell.haut() - HAUT_IMAGE_MM * pdf::MM;
    const double manque = (cell.bas + marge) - (haut - image_h - sous_image);
    if (manque > 0) {
        image_h = std::max(0.0, image_h - manque);
        if (carre)
            image_l = image_h;
    }
    image_l = std::min(image_l, cell.largeur - 2 * marge);
    const double bas = haut - image_h;
    if (image_h > 0)
        image_facultative(c, image, cell.milieu() - image_l / 2, bas, image_l, image_h, cadrage);
    for (const LigneEtiquette& l : lignes)
        texte_dans_cellule(c, cell, l, bas - l.sous_image);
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

// Draws a sheet on a canvas written aside, then puts it in place: a stop or a failure
// before the end leaves no file.
std::string ecrire_a_part(const std::filesystem::path& chemin, const progression::Rappel& rappel,
                          const std::function<void(pdf::Canevas&)>& dessiner) {
    fichier::Provisoire provisoire(chemin);
    pdf::Canevas c(provisoire.chemin(), pdf::A4_LARGEUR, pdf::A4_HAUTEUR);
    dessiner(c);
    progression::Suivi ecriture(rappel, "Écriture du fichier", 1);
    c.enregistrer();
    ecriture.avancer();
    provisoire.installer();
    return chemin.string();
}

// Lays the labels out: each product max(1, copies) times, row by row from the top,
// a new page after each full one.
std::string planche(
    const std::vector<models::Produit>& produits, std::int64_t copies,
    const std::filesystem::path& chemin, int colonnes, const progression::Rappel& rappel,
    const std::function<void(pdf::Canevas&, const Cellule&, const models::Produit&)>& dessiner) {
    // Beyond this a sheet runs to thousands of pages and ends in a PDF library error.
    if (copies > qr_generator::COPIES_MAX)
        throw ErreurMetier("Trop de copies : au plus " + std::to_string(qr_generator::COPIES_MAX) +
                           " étiquettes par produit.");
    return ecrire_a_part(chemin, rappel, [&](pdf::Canevas& c) {
        const double marge = MARGE_MM * pdf::MM;
        const double largeur = (pdf::A4_LARGEUR - 2 * marge) / colonnes;
        const double hauteur = (pdf::A4_HAUTEUR - 2 * marge) / RANGEES;
        const int par_page = colonnes * RANGEES;
        const std::int64_t n = std::max<std::int64_t>(1, copies);
        // A label costs a picture: told often enough for the count to move on screen.
        progression::Suivi suivi(rappel, "Étiquettes",
                                 static_cast<std::int64_t>(produits.size()) * n, 20);
        std::int64_t i = 0;
        for (const auto& p : produits)
            for (std::int64_t k = 0; k < n; ++k, ++i) {
                if (i > 0 && i % par_page == 0)
                    c.nouvelle_page();
                const int s = static_cast<int>(i % par_page);
                const int colonne = s % colonnes, rangee = s / colonnes;
                Cellule cell{marge + colonne * largeur,
                             pdf::A4_HAUTEUR - marge - (rangee + 1) * hauteur, largeur, hauteur};
                dessiner(c, cell, p);
                suivi.avancer();
            }
    });
}

}  // namespace

std::string generer_planche_etiquettes(const std::vector<models::Produit>& produits,
                                       std::int64_t copies_par_produit,
                                       const std::optional<std::string>& nom_fichier,
                                       const progression::Rappel& rappel) {
    return planche(
        produits, copies_par_produit, chemin_sortie(nom_fichier, "etiquettes_"), 4, rappel,
        [](pdf::Canevas& c, const Cellule& cell, const models::Produit& p) {
            const double cote = 0.55 * std::min(cell.largeur, cell.hauteur);
            etiquette(c, cell, cote, cote, true, p.qr_path, pdf::Cadrage::etire,
                      {{p.sku, "Helvetica-Bold", 6.5, 3.5 * pdf::MM, true},
                       {raccourcir(p.nom, 27), "Helvetica", 6, 6.5 * pdf::MM, false},
                       {detail::prix(p.prix_vente), "Helvetica-Bold", 7.5, 9.75 * pdf::MM, true}});
        });
}

std::string generer_planche_etiquettes_1d(const std::vector<models::Produit>& produits,
                                          std::int64_t copies_par_produit,
                                          const std::optional<std::string>& nom_fichier,
                                          const progression::Rappel& rappel) {
    const auto chemin = chemin_sortie(nom_fichier, "etiquettes_cb_");
    if (produits.empty())
        return ecrire_a_part(chemin, rappel, [](pdf::Canevas& c) {
            c.police("Helvetica", 12);
            c.texte_centre(pdf::A4_LARGEUR / 2, pdf::A4_HAUTEUR / 2, "Aucun produit a etiqueter");
        });
    return planche(produits, copies_par_produit, chemin, 3, rappel,
                   [](pdf::Canevas& c, const Cellule& cell, const models::Produit& p) {
                       etiquette(
                           c, cell, 0.86 * cell.largeur, 0.42 * cell.hauteur, false, p.barcode_path,
                           pdf::Cadrage::haut,
                           {{raccourcir(p.nom, 31), "Helvetica", 6, 4 * pdf::MM, false},
                            {detail::prix(p.prix_vente), "Helvetica-Bold", 8, 10 * pdf::MM, true}});
                   });
}

}  // namespace qr_generator
