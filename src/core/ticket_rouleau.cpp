/*
 * Lays out a receipt as an ordered list of elements on a till roll, then draws them on one PDF
 * page. Each adding method appends an Element carrying the height it takes: a text line takes the
 * geometry's line height, a logo or QR picture a fixed band. Text is cut to the roll's character
 * width by detail::couper. enregistrer adds up the heights plus both margins to size the page,
 * then draws the elements from the top down. Logos pass through a single-entry, mutex-guarded
 * cache shared across calls and threads.
 */
#include "core/ticket_rouleau.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/config.h"
#include "base/texte.h"
#include "pdf/canevas.h"
#include "pdf/png.h"

namespace ticket {

namespace {
// Each picture band is 2 mm taller than the picture drawn in it: a 16 mm logo sits in an 18 mm
// band and a 22 mm QR code in a 24 mm band.
constexpr double HAUTEUR_LOGO_MM = 16.0, ELEMENT_LOGO_MM = 18.0;
constexpr double COTE_QR_MM = 22.0, ELEMENT_QR_MM = 24.0;
constexpr double PPP_TICKET = 300.0;  // more than any receipt printer prints

// The logo shrunk to the receipt's band at PPP_TICKET, read and shrunk once for as long
// as the file stays the same: a photograph as logo would otherwise be decoded and
// embedded whole in every receipt.
std::shared_ptr<const pdf::Pixels> logo_reduit(const std::string& chemin, double largeur_pt,
                                               double hauteur_pt) {
    // The single cached logo is keyed by path, modification time, size and target pixel size, so a
    // changed file or a different band forces a new decode.
    struct Cache {
        std::string chemin;
        std::filesystem::file_time_type date;
        std::uintmax_t taille = 0;
        std::uint32_t largeur = 0, hauteur = 0;
        std::shared_ptr<const pdf::Pixels> pixels;
    };
    static std::mutex verrou;
    static Cache cache;
    // Converts points to pixels at PPP_TICKET, rounding up and never below 1: 36 pt gives 36 / 72
    // × 300 = 150 px.
    const auto px = [](double pt) {
        return static_cast<std::uint32_t>(std::max(1.0, std::ceil(pt / 72.0 * PPP_TICKET)));
    };
    const std::uint32_t l = px(largeur_pt), h = px(hauteur_pt);
    std::error_code ec;
    const auto date = std::filesystem::last_write_time(chemin, ec);
    const auto taille = std::filesystem::file_size(chemin, ec);
    {
        // The lock covers only the comparison and the store; decoding runs outside it, so two
        // callers may decode the same file at once, and the last store wins.
        std::lock_guard garde(verrou);
        if (!ec && cache.pixels && cache.chemin == chemin && cache.date == date &&
            cache.taille == taille && cache.largeur == l && cache.hauteur == h)
            return cache.pixels;
    }
    // lire_png or reduire may throw; enregistrer catches that and leaves the logo band blank.
    auto pixels = std::make_shared<const pdf::Pixels>(pdf::reduire(pdf::lire_png(chemin), l, h));
    // The result is stored only when ec is clear after the stat calls; otherwise it is returned
    // without being cached.
    if (!ec) {
        std::lock_guard garde(verrou);
        cache = Cache{chemin, date, taille, l, h, pixels};
    }
    return pixels;
}
}  // namespace

Rouleau::Rouleau(double largeur_mm) : m_g(detail::geometrie(largeur_mm)) {}

Rouleau Rouleau::en_caracteres(std::int64_t caracteres) {
    // A roll with zero width whose only meaningful measure is its character count, kept at least 1
    // so that 0 becomes 1.
    Rouleau r(0.0);
    r.m_g.caracteres = std::max<std::int64_t>(caracteres, 1);
    return r;
}

void Rouleau::ligne(std::string txt, bool gras, bool centre) {
    // A text line takes the geometry's line height and holds no QR data.
    m_elements.push_back({Element::Sorte::texte, std::move(txt), gras, centre, m_g.interligne, {}});
}

void Rouleau::texte(const std::string& txt, bool gras, bool centre) {
    for (std::string& l : detail::couper(txt, m_g.caracteres))
        ligne(std::move(l), gras, centre);
}

void Rouleau::separateur() {
    ligne(std::string(static_cast<std::size_t>(m_g.caracteres), '-'));
}

void Rouleau::a_droite(const std::string& txt, bool gras) {
    for (std::string& l : detail::couper(txt, m_g.caracteres)) {
        // Pads each line to the roll's width: on a 32-character roll, "12,50" (length 5) gets 27
        // leading spaces.
        auto longueur = static_cast<std::int64_t>(texte::longueur(l));
        if (longueur < m_g.caracteres)
            l.insert(0, static_cast<std::size_t>(m_g.caracteres - longueur), ' ');
        ligne(std::move(l), gras, false);
    }
}

void Rouleau::logo(const std::string& chemin) {
    m_elements.push_back(
        {Element::Sorte::logo, chemin, false, false, ELEMENT_LOGO_MM * pdf::MM, {}});
}

void Rouleau::qr(const std::string& chemin, const std::string& donnee) {
    m_elements.push_back(
        {Element::Sorte::qr, chemin, false, false, ELEMENT_QR_MM * pdf::MM, donnee});
}

void Rouleau::entete_boutique(const std::string& mention) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable logo file from throwing; the logo is
    // added only for a regular file.
    if (!config::LOGO_TICKET.empty() && std::filesystem::is_regular_file(config::LOGO_TICKET, ec))
        logo(config::LOGO_TICKET.string());
    texte(texte::majuscules(config::NOM_BOUTIQUE), true, true);
    if (!config::ADRESSE_BOUTIQUE.empty())
        texte(config::ADRESSE_BOUTIQUE, false, true);
    if (!config::TEL_BOUTIQUE.empty())
        texte("Tel: " + config::TEL_BOUTIQUE, false, true);
    if (!mention.empty())
        texte(mention, true, true);
    separateur();
}

std::string Rouleau::enregistrer(const std::filesystem::path& chemin) const {
    // The page is exactly as tall as its contents plus a margin at the top and the bottom.
    double hauteur = 2 * m_g.marge;
    for (const auto& e : m_elements)
        hauteur += e.hauteur;

    pdf::Canevas c(chemin, m_g.largeur, hauteur);
    const double milieu = m_g.largeur / 2;
    // PDF's y axis grows upward, so drawing starts one margin below the top, and each element
    // moves y down by its own height.
    double y = hauteur - m_g.marge;
    for (const auto& e : m_elements) {
        switch (e.sorte) {
            case Element::Sorte::logo:
                try {
                    double h = HAUTEUR_LOGO_MM * pdf::MM;
                    const double l = m_g.largeur - 2 * m_g.marge;
                    // The logo is fitted into the full printable width and centred in that box.
                    auto logo = logo_reduit(e.contenu, l, h);
                    c.image(e.contenu, *logo, m_g.marge, y - h, l, h, pdf::Cadrage::centre);
                } catch (const std::exception&) {
                    // an unreadable logo leaves its band blank
                }
                break;
            case Element::Sorte::qr:
                try {
                    double cote = COTE_QR_MM * pdf::MM;
                    // The QR square is centred horizontally and hangs from the current y.
                    c.image(e.contenu, milieu - cote / 2, y - cote, cote, cote);
                } catch (const std::exception&) {
                }
                break;
            case Element::Sorte::texte:
                // Courier is monospaced, which keeps lines on the character grid; the baseline
                // sits one font size below the element's top.
                c.police(e.gras ? "Courier-Bold" : "Courier", m_g.taille);
                if (e.centre)
                    c.texte_centre(milieu, y - m_g.taille, e.contenu);
                else
                    c.texte(m_g.marge, y - m_g.taille, e.contenu);
                break;
        }
        y -= e.hauteur;
    }
    return c.enregistrer();
}

}  // namespace ticket
