/*
 * Turns the sale-search form into a typed filter, narrows that filter by the user's role, and
 * reads the matching sales from the store. lire_filtre checks and trims the typed text. criteres
 * converts the filter into store criteria each time compter_ventes or page_ventes runs, and each
 * of those calls opens its own db_lecture. FenetreVentes holds pages of results keyed by page
 * number: it counts on recharger, reads missing pages on lire and drops the page read longest ago.
 * lien_whatsapp builds a prefilled WhatsApp link from a sale's detail.
 */
#include "core/historique.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/panier.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/rapports.h"

namespace historique {

namespace {

// The filter as the store searches: half-open day bounds, folded texts, the total's range.
db::rapports::CriteresVentes criteres(const FiltreVentes& f) {
    db::rapports::CriteresVentes c;
    if ((f.date_debut && !f.date_debut->empty()) || (f.date_fin && !f.date_fin->empty()))
        c.dates = caisse::bornes_jours(f.date_debut, f.date_fin);
    c.numero = f.numero;
    // The total as shown: what rounds to the amount typed.
    if (f.montant)
        c.total = std::pair{*f.montant - 0.005, *f.montant + 0.005};
    c.produit = texte::trim(texte::replier(f.produit));
    c.mode = texte::trim(f.mode);
    // The reference is lowercased in ASCII so that it matches in any case, while the product and
    // customer texts are folded.
    c.reference = texte::minuscules_ascii(texte::trim(f.reference));
    c.client = texte::trim(texte::replier(f.client));
    c.vendeur = texte::trim(f.vendeur);
    c.caisse = texte::trim(f.caisse);
    return c;
}

}  // namespace

FiltreVentes lire_filtre(const SaisieFiltre& s) {
    FiltreVentes f;
    auto date = [](const std::string& texte, const char* nom) -> std::optional<std::string> {
        if (texte::est_blanc(texte))
            return std::nullopt;
        auto d = horloge::lire_date(texte);
        if (!d)
            throw ErreurMetier(std::string(nom) + " invalide : « " + texte::trim(texte) +
                               " » (JJ/MM/AAAA).");
        // The filter keeps day keys, and the check below compares these keys as strings.
        return d->cle();
    };
    f.date_debut = date(s.du, "Date de début");
    f.date_fin = date(s.au, "Date de fin");
    if (f.date_debut && f.date_fin && *f.date_debut > *f.date_fin)
        throw ErreurMetier("La date de début est après la date de fin.");
    if (!texte::est_blanc(s.numero)) {
        std::string n = texte::trim(s.numero);
        // A "VENTE-" reference gives the sale id directly; otherwise the whole text must parse as
        // an integer.
        const auto ref = panier::lire_reference(n);
        std::optional<std::int64_t> lu;
        if (ref.est_reference) {
            lu = ref.sale_id;
        } else {
            std::int64_t v = 0;
            // from_chars stops early on "12a", so fin is short and the text is refused. "-3"
            // parses in full but is refused by the check below, as is 0.
            auto [fin, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
            if (ec == std::errc() && fin == n.data() + n.size())
                lu = v;
        }
        if (!lu || *lu < 1)
            throw ErreurMetier("N° de vente invalide : « " + n + " ».");
        f.numero = *lu;
    }
    if (!texte::est_blanc(s.montant))
        f.montant = config::lire_montant(s.montant, "Montant");
    f.produit = texte::trim(s.produit);
    f.mode = texte::trim(s.mode);
    f.reference = texte::trim(s.reference);
    f.vendeur = texte::trim(s.vendeur);
    f.caisse = texte::trim(s.caisse);
    f.client = texte::trim(s.client);
    return f;
}

std::string lien_whatsapp(std::int64_t sale_id, const std::string& numero) {
    std::string chiffres;
    bool valide = !texte::est_blanc(numero);
    // Digits are kept and spaces, dots, dashes and brackets are skipped. A '+' is allowed only
    // before the first digit. Any other character makes the number invalid, though the loop still
    // runs to its end.
    for (char c : texte::trim(numero)) {
        if (c >= '0' && c <= '9')
            chiffres += c;
        else if (c != ' ' && c != '.' && c != '-' && c != '(' && c != ')' &&
                 !(c == '+' && chiffres.empty()))
            valide = false;
    }
    // An international "00" prefix is dropped after collection, so "+229 97…" and "00229 97…" give
    // the same digits.
    if (chiffres.rfind("00", 0) == 0)
        chiffres.erase(0, 2);
    // The 8 to 15 bound applies to the digits left after "00" is removed.
    if (!valide || chiffres.size() < 8 || chiffres.size() > 15)
        throw ErreurMetier("Numéro WhatsApp invalide : « " + texte::trim(numero) +
                           " » (le numéro avec l'indicatif du pays, par exemple +229 97 00 00 "
                           "00).");
    const sales::DetailVente d = sales::detail_vente(sale_id);
    if (!d.vente)
        throw ErreurMetier("Vente introuvable : #" + std::to_string(sale_id) + ".");
    std::string message = config::NOM_BOUTIQUE + "\nVente #" + std::to_string(sale_id);
    // An unreadable sale date leaves the date out of the message.
    if (auto h = horloge::lire_horodatage(d.vente->date)) {
        char heure[8];
        // The buffer of 8 holds "HH:MM" and its terminator.
        std::snprintf(heure, sizeof heure, "%02d:%02d", h->heure, h->minute);
        message += " du " + h->date.fr() + " " + heure;
    }
    for (const sales::LigneDetailVente& l : d.lignes)
        message += "\n" + std::to_string(l.quantite) + " x " + l.nom + " : " +
                   config::format_prix(l.sous_total);
    message += "\nTotal : " + config::format_prix(d.vente->total) + "\nMerci de votre visite !";
    std::string url = "https://wa.me/" + chiffres + "?text=";
    static const char* const HEX = "0123456789ABCDEF";
    // Unreserved characters pass unchanged; every other byte becomes %XX in uppercase hex. A space
    // becomes %20, a newline %0A, and a UTF-8 "é" becomes %C3%A9 byte by byte.
    for (unsigned char c : message) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 15];
        }
    }
    return url;
}

FiltreVentes pour(const FiltreVentes& filtre, const auth::Utilisateur& qui) {
    if (qui.role == "admin")
        return filtre;
    FiltreVentes f = filtre;
    f.vendeur = qui.nom_utilisateur.empty() ? std::string("\n") : qui.nom_utilisateur;
    // A user who is not an admin sees only today's sales: both bounds are set to today's key.
    f.date_debut = f.date_fin = horloge::aujourdhui();
    return f;
}

std::int64_t compter_ventes(const FiltreVentes& filtre) {
    const db::rapports::CriteresVentes c = criteres(filtre);
    return db::db_lecture([&](db::Curseur& cur) { return db::rapports::compter_ventes(cur, c); });
}

std::vector<VenteTrouvee> page_ventes(const FiltreVentes& filtre, std::int64_t debut,
                                      std::int64_t nombre) {
    const db::rapports::CriteresVentes c = criteres(filtre);
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<VenteTrouvee> ventes;
        for (db::rapports::VenteTrouvee& v :
             db::rapports::page_ventes(cur, c, std::max<std::int64_t>(debut, 0), nombre))
            ventes.push_back({v.id, std::move(v.date), v.total, std::move(v.mode_paiement),
                              std::move(v.vendeur), std::move(v.caisse)});
        return ventes;
    });
}

FenetreVentes::FenetreVentes(std::int64_t taille_page, std::size_t pages_gardees)
    : m_taille_page(std::max<std::int64_t>(taille_page, 1)),
      m_pages_gardees(std::max<std::size_t>(pages_gardees, 1)) {}

void FenetreVentes::recharger(const FiltreVentes& filtre) {
    m_filtre = filtre;
    m_pages.clear();
    m_ordre.clear();
    m_lectures = 0;
    m_nombre = 0;  // a count that fails leaves no row
    // This count is a separate read of the store, not shared with the page reads.
    m_nombre = compter_ventes(m_filtre);
}

void FenetreVentes::lire(std::int64_t premiere, std::int64_t derniere) {
    premiere = std::max<std::int64_t>(premiere, 0);
    derniere = std::min(derniere, m_nombre - 1);
    // The guard premiere <= derniere sits in the loop condition, so an empty range, or a count of
    // 0, reads nothing.
    for (std::int64_t n = premiere / m_taille_page;
         premiere <= derniere && n <= derniere / m_taille_page; ++n) {
        if (m_pages.count(n))
            continue;
        // Each missing page is its own page_ventes call, so each opens its own read of the store.
        m_pages[n] = page_ventes(m_filtre, n * m_taille_page, m_taille_page);
        // m_ordre records the order of reads, and eviction follows it, oldest first.
        m_ordre.push_back(n);
        ++m_lectures;
        // The page read longest ago goes, unless it is one asked for now.
        while (m_ordre.size() > m_pages_gardees) {
            const std::int64_t vieille = m_ordre.front();
            // Eviction stops at the first oldest page that lies in the range asked for. Example:
            // with a limit of 2 and pages 3 to 5 read from empty, m_ordre is [3,4,5], page 3 is in
            // range, and all three stay.
            if (vieille >= premiere / m_taille_page && vieille <= derniere / m_taille_page)
                break;
            m_pages.erase(vieille);
            m_ordre.erase(m_ordre.begin());
        }
    }
}

const VenteTrouvee* FenetreVentes::lu(std::int64_t ligne) const {
    if (ligne < 0 || ligne >= m_nombre)
        return nullptr;
    auto page = m_pages.find(ligne / m_taille_page);
    if (page == m_pages.end())
        return nullptr;
    const auto rang = static_cast<std::size_t>(ligne % m_taille_page);
    // A page shorter than the count expected gives null for the rows it lacks.
    return rang < page->second.size() ? &page->second[rang] : nullptr;
}

}  // namespace historique
