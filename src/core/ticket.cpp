#include "core/ticket.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "core/qr_generator.h"
#include "core/sales.h"
#include "core/ticket_rouleau.h"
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
    const std::string montant = config::format_nombre(total);
    const auto place = largeur_car - static_cast<std::int64_t>(texte::longueur(montant)) - 1;
    std::vector<std::string> lignes;
    if (place < 1) {
        lignes = couper(nom, largeur_car);
        for (const std::string& l : couper(montant, largeur_car))
            lignes.push_back(a_droite(l, largeur_car));
    } else {
        lignes = couper(nom, largeur_car, place);
        std::string& premiere = lignes.front();
        premiere.append(static_cast<std::size_t>(place) - texte::longueur(premiere), ' ');
        premiere += " " + montant;
    }
    // Several units: the quantity times the unit price beneath, so that the amount above
    // reads as the line's total and never as a price.
    if (qte != 1 && qte != 0) {
        const double unitaire = std::abs(total) / static_cast<double>(std::llabs(qte));
        for (const std::string& l : couper(
                 "  " + std::to_string(qte) + " x " + config::format_nombre(unitaire), largeur_car))
            lignes.push_back(l);
    }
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

void composer_ticket(Rouleau& r, std::int64_t sale_id, bool duplicata) {
    const sales::DetailVente detail = sales::detail_vente(sale_id);
    if (!detail.vente)
        throw ErreurMetier("Vente introuvable.");
    const sales::Vente& vente = *detail.vente;
    const std::int64_t largeur = r.geometrie().caracteres;

    r.entete_boutique(duplicata ? "DUPLICATA" : "");
    r.texte("Ticket #" + std::to_string(vente.id));
    r.texte(detail::date_fr(vente.date));
    if (vente.vendeur && !vente.vendeur->empty())
        r.texte("Vendeur: " + *vente.vendeur);
    r.texte("Caisse: " + vente.caisse);
    if (vente.gros)
        r.texte("Vente en gros");
    r.separateur();
    // Each line at its catalogue price, its own discount beneath; the ticket discount
    // once, under the total before discounts.
    double avant_remises = 0, remises_lignes = 0;
    for (const auto& l : detail.lignes) {
        const double catalogue = static_cast<double>(l.quantite) * l.prix_catalogue;
        avant_remises += catalogue;
        remises_lignes += l.remise;
        for (const std::string& ligne : detail::ligne_article(
                 l.nom, l.quantite, l.remise > 0 || l.remise_ticket > 0 ? catalogue : l.sous_total,
                 largeur))
            r.ligne(ligne);
        if (l.remise > 0)
            for (const std::string& ligne : detail::ligne_article("Remise", 1, -l.remise, largeur))
                r.ligne(ligne);
    }
    r.separateur();
    if (remises_lignes > 0 || vente.remise_ticket > 0) {
        r.a_droite("Total avant remise: " + config::format_prix(avant_remises));
        if (vente.remise_ticket > 0)
            r.a_droite("Remise ticket: " + config::format_prix(-vente.remise_ticket));
    }
    r.a_droite("TOTAL: " + config::format_prix(vente.total), true);
    // One line per payment, then the cash handed over and the change.
    for (std::string& ligne :
         paiements::lignes_ticket(paiements::paiements_vente(vente.id), largeur))
        r.texte(std::move(ligne));
    // A sale on account names its customer and what they owe now.
    if (auto credit = clients::credit_de_vente(vente.id)) {
        r.separateur();
        for (std::string& ligne : clients::lignes_ticket(*credit, largeur))
            r.texte(std::move(ligne));
    }
    r.separateur();
    if (config::QR_VENTE_SUR_TICKET) {
        try {
            std::string qr = qr_generator::generer_qr_vente(vente.id);
            r.qr(qr, "VENTE-" + std::to_string(vente.id));
            r.texte("Réf. ticket : VENTE-" + std::to_string(vente.id), false, true);
            r.separateur();
        } catch (...) {
            // the receipt goes out without its QR block
        }
    }
    if (!config::PIED_TICKET.empty())
        r.texte(config::PIED_TICKET, false, true);
    r.texte();
}

std::string generer_ticket(std::int64_t sale_id, bool duplicata) {
    Rouleau r(static_cast<double>(config::LARGEUR_TICKET_MM));
    composer_ticket(r, sale_id, duplicata);
    // A copy has its own file: the receipt first handed over stays as it was printed.
    return r.enregistrer(config::TICKETS_DIR / ("ticket_" + std::to_string(sale_id) +
                                                (duplicata ? "_duplicata" : "") + ".pdf"));
}

}  // namespace ticket
