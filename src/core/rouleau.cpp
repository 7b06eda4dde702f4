/*
 * Lays out a receipt roll as a list of elements (text lines, a logo, a QR image), each carrying
 * the height of the band it takes, and draws nothing until enregistrer. That call sizes the page
 * to exactly the sum of the bands plus one margin at the top and one at the bottom. It then draws
 * the elements from the top down, in the order they were added, in monospaced Courier, so the
 * roll's width in characters from the geometry governs separators and right alignment.
 */
#include "core/rouleau.h"

#include "base/config.h"
#include "base/texte.h"
#include "pdf/canevas.h"

namespace ticket {

namespace {
// The logo is drawn 16 mm high in an 18 mm band, and the QR square 22 mm wide in a 24 mm band, so
// each image leaves 2 mm below it.
constexpr double HAUTEUR_LOGO_MM = 16.0, ELEMENT_LOGO_MM = 18.0;
constexpr double COTE_QR_MM = 22.0, ELEMENT_QR_MM = 24.0;
}  // namespace

Rouleau::Rouleau(double largeur_mm) : m_g(detail::geometrie(largeur_mm)) {}

void Rouleau::texte(std::string txt, bool gras, bool centre) {
    m_elements.push_back({Element::Sorte::texte, std::move(txt), gras, centre, m_g.interligne});
}

void Rouleau::separateur() {
    texte(std::string(static_cast<std::size_t>(m_g.caracteres), '-'));
}

void Rouleau::a_droite(const std::string& txt, bool gras) {
    std::string ligne = txt;
    auto longueur = static_cast<std::int64_t>(texte::longueur(ligne));
    // A line as wide as the roll or wider is kept as it is, neither padded nor cut; with a
    // 32-character roll, a text of length 5 gets 27 leading spaces.
    if (longueur < m_g.caracteres)
        ligne.insert(0, static_cast<std::size_t>(m_g.caracteres - longueur), ' ');
    texte(std::move(ligne), gras, false);
}

void Rouleau::logo(const std::string& chemin) {
    m_elements.push_back({Element::Sorte::logo, chemin, false, false, ELEMENT_LOGO_MM * pdf::MM});
}

void Rouleau::qr(const std::string& chemin) {
    m_elements.push_back({Element::Sorte::qr, chemin, false, false, ELEMENT_QR_MM * pdf::MM});
}

void Rouleau::entete_boutique() {
    // is_regular_file reports through ec, so a configured logo path that is missing or unreadable
    // skips the logo rather than throwing.
    std::error_code ec;
    if (!config::LOGO_TICKET.empty() && std::filesystem::is_regular_file(config::LOGO_TICKET, ec))
        logo(config::LOGO_TICKET.string());
    texte(texte::majuscules(config::NOM_BOUTIQUE), true, true);
    if (!config::ADRESSE_BOUTIQUE.empty())
        texte(config::ADRESSE_BOUTIQUE, false, true);
    if (!config::TEL_BOUTIQUE.empty())
        texte("Tel: " + config::TEL_BOUTIQUE, false, true);
    separateur();
}

std::string Rouleau::enregistrer(const std::filesystem::path& chemin) const {
    double hauteur = 2 * m_g.marge;
    for (const auto& e : m_elements)
        hauteur += e.hauteur;

    pdf::Canevas c(chemin, m_g.largeur, hauteur);
    const double milieu = m_g.largeur / 2;
    // y starts at the top margin and drops by each element's band after it is drawn; a text line's
    // baseline sits one font size below the top of its band.
    double y = hauteur - m_g.marge;
    for (const auto& e : m_elements) {
        switch (e.sorte) {
            case Element::Sorte::logo:
                // A failed image is swallowed but still consumes its band, since y is lowered
                // after the switch whatever happened.
                try {
                    double h = HAUTEUR_LOGO_MM * pdf::MM;
                    c.image(e.contenu, m_g.marge, y - h, m_g.largeur - 2 * m_g.marge, h,
                            pdf::Cadrage::centre);
                } catch (const std::exception&) {
                    // an unreadable logo leaves its band blank
                }
                break;
            case Element::Sorte::qr:
                try {
                    double cote = COTE_QR_MM * pdf::MM;
                    c.image(e.contenu, milieu - cote / 2, y - cote, cote, cote);
                } catch (const std::exception&) {
                }
                break;
            case Element::Sorte::texte:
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
