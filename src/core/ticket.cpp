#include "core/ticket.h"

#include <algorithm>

#include <cmath>
#include <filesystem>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "core/paiements.h"
#include "core/qr_generator.h"
#include "core/rouleau.h"
#include "core/sales.h"
#include "pdf/canevas.h"

namespace ticket {

namespace detail {

namespace {
bool chiffres(std::string_view t, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > t.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        out = out * 10 + (t[i] - '0');
    }
    return true;
}

bool date_valide(int an, int mois, int jour) {
    static constexpr int JOURS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12 || jour < 1)
        return false;
    bool bissextile = (an % 4 == 0 && an % 100 != 0) || an % 400 == 0;
    return jour <= JOURS[mois - 1] + (mois == 2 && bissextile ? 1 : 0);
}

std::string deux(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}
}  // namespace

std::string date_fr(const std::optional<std::string>& iso) {
    if (!iso)
        return "";
    const std::string& t = *iso;
    int an, mois, jour, h = 0, mi = 0, s = 0;
    // YYYY-MM-DD, optionally followed by T (or a space) and HH:MM, :SS, .fraction.
    bool lu = t.size() >= 10 && chiffres(t, 0, 4, an) && t[4] == '-' && chiffres(t, 5, 2, mois) &&
              t[7] == '-' && chiffres(t, 8, 2, jour) && date_valide(an, mois, jour);
    if (lu && t.size() > 10) {
        lu = t.size() >= 16 && (t[10] == 'T' || t[10] == ' ') && chiffres(t, 11, 2, h) &&
             t[13] == ':' && chiffres(t, 14, 2, mi) && h <= 23 && mi <= 59;
        if (lu && t.size() > 16) {
            lu = t.size() >= 19 && t[16] == ':' && chiffres(t, 17, 2, s) && s <= 59;
            if (lu && t.size() > 19) {
                lu = t[19] == '.' && t.size() > 20;
                for (std::size_t i = 20; lu && i < t.size(); ++i)
                    lu = t[i] >= '0' && t[i] <= '9';
            }
        }
    }
    if (!lu)
        return t;
    std::string annee = std::to_string(an);
    annee.insert(0, 4 - std::min<std::size_t>(annee.size(), 4), '0');  // "0224", never "224"
    return deux(jour) + "/" + deux(mois) + "/" + annee + " " + deux(h) + ":" + deux(mi);
}

std::string ligne_article(const std::string& nom, std::int64_t qte, double total,
                          std::int64_t largeur_car) {
    std::string droite = std::to_string(qte) + "x " + config::format_nombre(total);
    auto place = largeur_car - static_cast<std::int64_t>(texte::longueur(droite)) - 1;
    if (place < 0)
        place = 0;
    auto n = static_cast<std::size_t>(place);
    std::string gauche = texte::tronquer(nom, n);
    gauche.append(n - texte::longueur(gauche), ' ');
    return gauche + " " + droite;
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

std::string generer_ticket(std::int64_t sale_id, bool duplicata) {
    const sales::DetailVente detail = sales::detail_vente(sale_id);
    if (!detail.vente)
        throw ErreurMetier("Vente introuvable.");
    const sales::Vente& vente = *detail.vente;
    Rouleau r(static_cast<double>(config::LARGEUR_TICKET_MM));
    const std::int64_t largeur = r.geometrie().caracteres;

    r.entete_boutique(duplicata ? "DUPLICATA" : "");
    r.texte("Ticket #" + std::to_string(vente.id));
    r.texte(detail::date_fr(vente.date));
    if (vente.vendeur && !vente.vendeur->empty())
        r.texte("Vendeur: " + *vente.vendeur);
    r.separateur();
    for (const auto& l : detail.lignes)
        r.texte(detail::ligne_article(l.nom, l.quantite, l.sous_total, largeur));
    r.separateur();
    r.a_droite("TOTAL: " + config::format_prix(vente.total), true);
    // One line per payment, then the cash handed over and the change.
    for (std::string& ligne :
         paiements::lignes_ticket(paiements::paiements_vente(vente.id), largeur))
        r.texte(std::move(ligne));
    r.separateur();
    if (config::QR_VENTE_SUR_TICKET) {
        try {
            std::string qr = qr_generator::generer_qr_vente(vente.id);
            r.qr(qr);
            r.texte("Réf. ticket : VENTE-" + std::to_string(vente.id), false, true);
            r.separateur();
        } catch (...) {
            // the receipt goes out without its QR block
        }
    }
    if (!config::PIED_TICKET.empty())
        r.texte(config::PIED_TICKET, false, true);
    r.texte();

    return r.enregistrer(config::TICKETS_DIR / ("ticket_" + std::to_string(vente.id) + ".pdf"));
}

}  // namespace ticket
