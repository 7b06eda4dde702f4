#include "core/ticket.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/qr_generator.h"
#include "core/sales.h"
#include "pdf/canevas.h"

namespace ticket {

namespace detail {

std::string date_fr(const std::optional<std::string>& iso) {
    if (!iso)
        return "";
    auto h = horloge::lire_horodatage(*iso);
    if (!h)
        return *iso;
    char heure[8];
    std::snprintf(heure, sizeof heure, " %02d:%02d", h->heure, h->minute);
    return h->date.fr() + heure;
}

namespace {

// The code points of a UTF-8 text, each as its bytes (a stray byte stands alone).
std::vector<std::string> caracteres(std::string_view t) {
    std::vector<std::string> c;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t n = 1;
        while (i + n < t.size() && (static_cast<unsigned char>(t[i + n]) & 0xC0) == 0x80 &&
               (static_cast<unsigned char>(t[i]) & 0x80))
            ++n;
        c.emplace_back(t.substr(i, n));
        i += n;
    }
    return c;
}

std::string joindre(const std::vector<std::string>& c, std::size_t de, std::size_t n) {
    std::string s;
    for (std::size_t i = de; i < de + n && i < c.size(); ++i)
        s += c[i];
    return s;
}

std::string a_droite(const std::string& t, std::int64_t largeur) {
    auto n = static_cast<std::int64_t>(texte::longueur(t));
    return n < largeur ? std::string(static_cast<std::size_t>(largeur - n), ' ') + t : t;
}

}  // namespace

std::vector<std::string> couper(const std::string& t, std::int64_t largeur, std::int64_t premiere) {
    largeur = std::max<std::int64_t>(largeur, 1);
    std::int64_t place = premiere < 0 ? largeur : premiere;
    if (static_cast<std::int64_t>(texte::longueur(t)) <= place)
        return {t};
    std::vector<std::string> lignes;
    std::string courante;
    std::int64_t longueur = 0;
    auto finir = [&] {
        lignes.push_back(courante);
        courante.clear();
        longueur = 0;
        place = largeur;
    };
    std::size_t debut = 0;
    while (debut < t.size()) {
        std::size_t fin = std::min(t.find(' ', debut), t.size());
        std::vector<std::string> mot = caracteres(std::string_view(t).substr(debut, fin - debut));
        debut = fin + 1;
        std::size_t pris = 0;
        while (pris < mot.size()) {
            auto reste = static_cast<std::int64_t>(mot.size() - pris);
            if (longueur > 0 && longueur + 1 + reste <= place) {
                courante += " " + joindre(mot, pris, mot.size());
                longueur += 1 + reste;
                break;
            }
            if (longueur > 0) {
                finir();
                continue;
            }
            if (place <= 0) {  // a first line with no room at all
                finir();
                continue;
            }
            // Alone on its line: whole when it fits, else cut at the line's end.
            auto n = static_cast<std::size_t>(std::min(reste, place));
            courante = joindre(mot, pris, n);
            longueur = static_cast<std::int64_t>(n);
            pris += n;
            if (pris < mot.size())
                finir();
        }
    }
    if (longueur > 0 || lignes.empty())
        lignes.push_back(courante);
    return lignes;
}

std::vector<std::string> ligne_article(const std::string& nom, std::int64_t qte, double total,
                                       std::int64_t largeur_car) {
    const std::string droite = std::to_string(qte) + "x " + config::format_nombre(total);
    const auto place = largeur_car - static_cast<std::int64_t>(texte::longueur(droite)) - 1;
    if (place < 1) {
        std::vector<std::string> lignes = couper(nom, largeur_car);
        for (const std::string& l : couper(droite, largeur_car))
            lignes.push_back(a_droite(l, largeur_car));
        return lignes;
    }
    std::vector<std::string> lignes = couper(nom, largeur_car, place);
    std::string& premiere = lignes.front();
    premiere.append(static_cast<std::size_t>(place) - texte::longueur(premiere), ' ');
    premiere += " " + droite;
    return lignes;
}

Geometrie geometrie(double largeur_mm) {
    Geometrie g;
    g.largeur = largeur_mm * pdf::MM;
    g.marge = 3.0 * pdf::MM;
    g.taille = largeur_mm >= 80 ? 8.0 : 7.0;
    g.chasse = 0.6 * g.taille;  // every Courier glyph advances 600/1000 em
    g.interligne = g.taille + 3.0;
    // A hair of tolerance: a width that holds n characters exactly must give n.
    g.caracteres =
        static_cast<std::int64_t>(std::floor((g.largeur - 2 * g.marge) / g.chasse + 1e-9));
    if (g.caracteres < 0)
        g.caracteres = 0;
    return g;
}

}  // namespace detail

namespace {

constexpr double HAUTEUR_LOGO_MM = 16.0, ELEMENT_LOGO_MM = 18.0;
constexpr double COTE_QR_MM = 22.0, ELEMENT_QR_MM = 24.0;

struct Element {
    enum class Sorte { logo, qr, texte } sorte;
    std::string contenu;  // the picture's path, or the line's text
    bool gras = false;
    bool centre = false;
    double hauteur = 0;
};

}  // namespace

std::string generer_ticket(std::int64_t sale_id) {
    const sales::DetailVente detail = sales::detail_vente(sale_id);
    if (!detail.vente)
        throw ErreurMetier("Vente introuvable.");
    const sales::Vente& vente = *detail.vente;
    const detail::Geometrie g = detail::geometrie(static_cast<double>(config::LARGEUR_TICKET_MM));

    std::vector<Element> elements;
    // A line too wide for the roll goes on as many lines as it needs.
    auto ajouter_ligne = [&](std::string txt, bool gras = false, bool centre = false) {
        elements.push_back({Element::Sorte::texte, std::move(txt), gras, centre, g.interligne});
    };
    auto ajouter_texte = [&](const std::string& txt = "", bool gras = false, bool centre = false) {
        for (std::string& l : detail::couper(txt, g.caracteres))
            ajouter_ligne(std::move(l), gras, centre);
    };
    const std::string separateur(static_cast<std::size_t>(g.caracteres), '-');

    std::error_code ec;
    if (!config::LOGO_TICKET.empty() && std::filesystem::is_regular_file(config::LOGO_TICKET, ec))
        elements.push_back({Element::Sorte::logo, config::LOGO_TICKET.string(), false, false,
                            ELEMENT_LOGO_MM * pdf::MM});
    ajouter_texte(texte::majuscules(config::NOM_BOUTIQUE), true, true);
    if (!config::ADRESSE_BOUTIQUE.empty())
        ajouter_texte(config::ADRESSE_BOUTIQUE, false, true);
    if (!config::TEL_BOUTIQUE.empty())
        ajouter_texte("Tel: " + config::TEL_BOUTIQUE, false, true);
    ajouter_texte(separateur);
    ajouter_texte("Ticket #" + std::to_string(vente.id));
    ajouter_texte(detail::date_fr(vente.date));
    if (vente.vendeur && !vente.vendeur->empty())
        ajouter_texte("Vendeur: " + *vente.vendeur);
    ajouter_texte(separateur);
    for (const auto& l : detail.lignes)
        for (std::string& ligne :
             detail::ligne_article(l.nom, l.quantite, l.sous_total, g.caracteres))
            ajouter_ligne(std::move(ligne));
    ajouter_texte(separateur);
    // The total ends at the right margin.
    for (const std::string& l :
         detail::couper("TOTAL: " + config::format_prix(vente.total), g.caracteres))
        ajouter_ligne(detail::a_droite(l, g.caracteres), true, false);
    ajouter_texte("Paiement: " + vente.mode_paiement);
    ajouter_texte(separateur);
    if (config::QR_VENTE_SUR_TICKET) {
        try {
            std::string qr = qr_generator::generer_qr_vente(vente.id);
            elements.push_back({Element::Sorte::qr, qr, false, false, ELEMENT_QR_MM * pdf::MM});
            ajouter_texte("Réf. ticket : VENTE-" + std::to_string(vente.id), false, true);
            ajouter_texte(separateur);
        } catch (...) {
            // the receipt goes out without its QR block
        }
    }
    if (!config::PIED_TICKET.empty())
        ajouter_texte(config::PIED_TICKET, false, true);
    ajouter_texte();

    double hauteur = 2 * g.marge;
    for (const auto& e : elements)
        hauteur += e.hauteur;

    const auto chemin = config::TICKETS_DIR / ("ticket_" + std::to_string(vente.id) + ".pdf");
    pdf::Canevas c(chemin, g.largeur, hauteur);
    const double milieu = g.largeur / 2;
    double y = hauteur - g.marge;
    for (const auto& e : elements) {
        switch (e.sorte) {
            case Element::Sorte::logo:
                try {
                    double h = HAUTEUR_LOGO_MM * pdf::MM;
                    c.image(e.contenu, g.marge, y - h, g.largeur - 2 * g.marge, h,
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
                c.police(e.gras ? "Courier-Bold" : "Courier", g.taille);
                if (e.centre)
                    c.texte_centre(milieu, y - g.taille, e.contenu);
                else
                    c.texte(g.marge, y - g.taille, e.contenu);
                break;
        }
        y -= e.hauteur;
    }
    return c.enregistrer();
}

}  // namespace ticket
