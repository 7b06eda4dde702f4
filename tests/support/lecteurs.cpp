/*
 * Reads generated documents back for tests: lire_pdf takes each word's text, box and font from
 * poppler and groups the words into lines by baseline; rendre_page rasterises one page to packed
 * RGB that au_point samples in PDF coordinates; lire_gris loads a PNG as 8-bit grey, and decoder
 * passes grey pixels to zbar, either from a PNG file or from a rendered page turned grey.
 */
#include "support/lecteurs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace test {

namespace {
std::vector<LignePdf> regrouper(std::vector<MotPdf> mots) {
    // Words whose baselines lie within 0.5 pt count as one line; higher baselines come first,
    // since y grows upwards, then left before right, and the stable sort keeps poppler's order
    // among equals.
    std::stable_sort(mots.begin(), mots.end(), [](const MotPdf& a, const MotPdf& b) {
        double ya = ligne_de_base(a), yb = ligne_de_base(b);
        if (std::abs(ya - yb) > 0.5)
            return ya > yb;
        return a.gauche < b.gauche;
    });
    std::vector<LignePdf> lignes;
    for (auto& m : mots) {
        // A new line starts when the baseline moves more than 0.5 pt from the last word placed, so
        // the comparison is word to word, not against the line's first word.
        if (lignes.empty() ||
            std::abs(ligne_de_base(lignes.back().mots.back()) - ligne_de_base(m)) > 0.5)
            lignes.emplace_back();
        auto& l = lignes.back();
        // A visible gap (or poppler's own space mark) separates two words.
        if (!l.mots.empty() &&
            (l.mots.back().espace_apres || m.gauche - l.mots.back().droite > 0.15 * m.taille))
            l.texte += " ";
        l.texte += m.texte;
        l.mots.push_back(m);
    }
    return lignes;
}
}  // namespace

std::vector<PagePdf> lire_pdf(const fs::path& chemin) {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(chemin.string()));
    if (!doc) {
        ADD_FAILURE() << "poppler ne peut pas ouvrir " << chemin;
        return {};
    }
    std::vector<PagePdf> pages;
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> p(doc->create_page(i));
        PagePdf page;
        auto rect = p->page_rect();
        page.largeur = rect.width();
        page.hauteur = rect.height();
        for (auto& boite : p->text_list(poppler::page::text_list_include_font)) {
            MotPdf m;
            auto utf8 = boite.text().to_utf8();
            m.texte.assign(utf8.begin(), utf8.end());
            auto b = boite.bbox();
            m.gauche = b.left();
            m.droite = b.right();
            // poppler measures box edges from the page top; subtracting from the height turns them
            // y-upwards, e.g. on an 842 pt page a top at 100 becomes haut 742.
            m.haut = page.hauteur - b.top();
            m.bas = page.hauteur - b.bottom();
            m.police = boite.get_font_name();
            m.taille = boite.get_font_size();
            m.espace_apres = boite.has_space_after();
            page.mots.push_back(std::move(m));
        }
        // regrouper works on a copy, so page.mots keeps poppler's order.
        page.lignes = regrouper(page.mots);
        pages.push_back(std::move(page));
    }
    return pages;
}

double ligne_de_base(const MotPdf& mot) {
    // The standard fonts' descents (AFM Descender), which poppler uses for the box.
    double descente = mot.police.rfind("Courier", 0) == 0 ? 0.157 : 0.207;
    return mot.bas + descente * mot.taille;
}

Rendu rendre_page(const fs::path& chemin, int numero, double ppp) {
    Rendu r;
    r.ppp = ppp;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(chemin.string()));
    if (!doc) {
        ADD_FAILURE() << "poppler ne peut pas ouvrir " << chemin;
        return r;
    }
    std::unique_ptr<poppler::page> p(doc->create_page(numero));
    poppler::page_renderer rendu;
    rendu.set_image_format(poppler::image::format_argb32);
    poppler::image img = rendu.render_page(p.get(), ppp, ppp);
    r.largeur = img.width();
    r.hauteur = img.height();
    // Three bytes per pixel, alpha dropped; each source row is found through bytes_per_row rather
    // than width × 4.
    r.rvb.resize(static_cast<std::size_t>(r.largeur) * r.hauteur * 3);
    for (int y = 0; y < r.hauteur; ++y) {
        auto ligne =
            reinterpret_cast<const unsigned char*>(img.const_data() + y * img.bytes_per_row());
        for (int x = 0; x < r.largeur; ++x) {
            auto* o = &r.rvb[(static_cast<std::size_t>(y) * r.largeur + x) * 3];
            o[0] = ligne[x * 4 + 2];  // ARGB32 is stored B, G, R, A in memory
            o[1] = ligne[x * 4 + 1];
            o[2] = ligne[x * 4 + 0];
        }
    }
    return r;
}

Rendu::Couleur Rendu::au_point(double x_pt, double y_pt) const {
    // Points become pixels at ppp/72, then y is flipped since pixel rows run top down: at 144 ppp,
    // (36, 10) is column 72, row hauteur − 21; points off the image give −1 in every channel.
    int x = static_cast<int>(x_pt * ppp / 72.0);
    int y = hauteur - 1 - static_cast<int>(y_pt * ppp / 72.0);
    if (x < 0 || y < 0 || x >= largeur || y >= hauteur)
        return {-1, -1, -1};
    const auto* o = &rvb[(static_cast<std::size_t>(y) * largeur + x) * 3];
    return {o[0], o[1], o[2]};
}

ImageGrise lire_gris(const fs::path& chemin) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ImageGrise g;
    if (!png_image_begin_read_from_file(&image, chemin.c_str())) {
        ADD_FAILURE() << "PNG illisible " << chemin << ": " << image.message;
        return g;
    }
    // The format is set before PNG_IMAGE_SIZE, which sizes the buffer from it, so libpng converts
    // any colour type to one grey byte per pixel.
    image.format = PNG_FORMAT_GRAY;
    g.largeur = image.width;
    g.hauteur = image.height;
    g.pixels.resize(PNG_IMAGE_SIZE(image));
    // Transparent pixels count as white, as on paper.
    png_color blanc{255, 255, 255};
    if (!png_image_finish_read(&image, &blanc, g.pixels.data(), 0, nullptr))
        ADD_FAILURE() << "PNG illisible " << chemin << ": " << image.message;
    return g;
}

namespace {
std::vector<std::string> decoder(ImageGrise g) {
    std::vector<std::string> codes;
    // An unreadable PNG leaves no pixels, and the result is then empty.
    if (g.pixels.empty())
        return codes;
    zbar::ImageScanner scanner;
    // ZBAR_NONE with ENABLE turns on every symbology, so an unexpected code type still shows up in
    // the result.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(g.largeur, g.hauteur, "Y800", g.pixels.data(), g.pixels.size());
    scanner.scan(image);
    for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s)
        codes.push_back(s->get_type_name() + ":" + s->get_data());
    // The buffer belongs to g; the image is unhooked from it before both are destroyed.
    image.set_data(nullptr, 0);
    return codes;
}
}  // namespace

std::vector<std::string> decoder_codes(const fs::path& png) {
    return decoder(lire_gris(png));
}

std::vector<std::string> decoder_codes(const Rendu& rendu) {
    ImageGrise g;
    g.largeur = static_cast<unsigned>(rendu.largeur);
    g.hauteur = static_cast<unsigned>(rendu.hauteur);
    // Grey by the 299/587/114 weights in thousandths, truncated: pure red (255, 0, 0) gives 76.
    for (std::size_t i = 0; i < rendu.rvb.size(); i += 3)
        g.pixels.push_back(static_cast<unsigned char>(
            (rendu.rvb[i] * 299 + rendu.rvb[i + 1] * 587 + rendu.rvb[i + 2] * 114) / 1000));
    return decoder(std::move(g));
}

}  // namespace test
