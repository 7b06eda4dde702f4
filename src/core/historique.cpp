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

namespace historique {

namespace {

// A LIKE pattern's user text: "%" and "_" mean themselves.
std::string echapper(const std::string& t) {
    std::string motif;
    for (char c : t) {
        if (c == '%' || c == '_' || c == '!')
            motif += '!';
        motif += c;
    }
    return motif;
}

std::pair<std::string, std::vector<db::Valeur>> condition(const FiltreVentes& f) {
    std::string sql = " WHERE 1 = 1";
    std::vector<db::Valeur> v;
    if ((f.date_debut && !f.date_debut->empty()) || (f.date_fin && !f.date_fin->empty())) {
        const auto [debut, fin] = caisse::detail::bornes_jours(f.date_debut, f.date_fin);
        sql += " AND s.date >= ? AND s.date < ?";
        v.emplace_back(debut);
        v.emplace_back(fin);
    }
    if (f.numero) {
        sql += " AND s.id = ?";
        v.emplace_back(*f.numero);
    }
    if (f.montant) {
        // The total as shown: what rounds to the amount typed.
        sql += " AND s.total >= ? AND s.total < ?";
        v.emplace_back(*f.montant - 0.005);
        v.emplace_back(*f.montant + 0.005);
    }
    if (const std::string p = texte::trim(texte::replier(f.produit)); !p.empty()) {
        sql +=
            " AND s.id IN (SELECT si.sale_id FROM sale_items si WHERE si.product_id IN"
            " (SELECT p.id FROM products p WHERE p.recherche LIKE '%' || ? || '%' ESCAPE '!'))";
        v.emplace_back(echapper(p));
    }
    if (const std::string m = texte::trim(f.mode); !m.empty()) {
        sql +=
            " AND (s.mode_paiement = ? OR EXISTS (SELECT 1 FROM sale_payments sp"
            " WHERE sp.sale_id = s.id AND sp.mode = ?))";
        v.emplace_back(m);
        v.emplace_back(m);
    }
    if (const std::string r = texte::minuscules_ascii(texte::trim(f.reference)); !r.empty()) {
        sql +=
            " AND EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id"
            " AND LOWER(sp.reference) LIKE '%' || ? || '%' ESCAPE '!')";
        v.emplace_back(echapper(r));
    }
    if (const std::string c = texte::trim(texte::replier(f.client)); !c.empty()) {
        sql +=
            " AND s.client_id IN (SELECT c.id FROM customers c"
            " WHERE c.recherche LIKE '%' || ? || '%' ESCAPE '!')";
        v.emplace_back(echapper(c));
    }
    if (const std::string n = texte::trim(f.vendeur); !n.empty()) {
        sql += " AND s.vendeur = ?";
        v.emplace_back(n);
    }
    if (const std::string c = texte::trim(f.caisse); !c.empty()) {
        sql += " AND s.caisse = ?";
        v.emplace_back(c);
    }
    return {sql, v};
}

template <class F>
void lier_tout(db::Requete& r, const std::vector<db::Valeur>& valeurs, F&& reste) {
    int i = 1;
    for (const db::Valeur& x : valeurs)
        r.lier(i++, x);
    reste(r, i);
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
        return d->cle();
    };
    f.date_debut = date(s.du, "Date de début");
    f.date_fin = date(s.au, "Date de fin");
    if (f.date_debut && f.date_fin && *f.date_debut > *f.date_fin)
        throw ErreurMetier("La date de début est après la date de fin.");
    if (!texte::est_blanc(s.numero)) {
        std::string n = texte::trim(s.numero);
        const auto ref = panier::detail::lire_reference(n);
        std::optional<std::int64_t> lu;
        if (ref.est_reference) {
            lu = ref.sale_id;
        } else {
            std::int64_t v = 0;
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
    for (char c : texte::trim(numero)) {
        if (c >= '0' && c <= '9')
            chiffres += c;
        else if (c != ' ' && c != '.' && c != '-' && c != '(' && c != ')' &&
                 !(c == '+' && chiffres.empty()))
            valide = false;
    }
    if (chiffres.rfind("00", 0) == 0)
        chiffres.erase(0, 2);
    if (!valide || chiffres.size() < 8 || chiffres.size() > 15)
        throw ErreurMetier("Numéro WhatsApp invalide : « " + texte::trim(numero) +
                           " » (le numéro avec l'indicatif du pays, par exemple +229 97 00 00 "
                           "00).");
    const sales::DetailVente d = sales::detail_vente(sale_id);
    if (!d.vente)
        throw ErreurMetier("Vente introuvable : #" + std::to_string(sale_id) + ".");
    std::string message = config::NOM_BOUTIQUE + "\nVente #" + std::to_string(sale_id);
    if (auto h = horloge::lire_horodatage(d.vente->date)) {
        char heure[8];
        std::snprintf(heure, sizeof heure, "%02d:%02d", h->heure, h->minute);
        message += " du " + h->date.fr() + " " + heure;
    }
    for (const sales::LigneDetailVente& l : d.lignes)
        message += "\n" + std::to_string(l.quantite) + " x " + l.nom + " : " +
                   config::format_prix(l.sous_total);
    message += "\nTotal : " + config::format_prix(d.vente->total) + "\nMerci de votre visite !";
    std::string url = "https://wa.me/" + chiffres + "?text=";
    static const char* const HEX = "0123456789ABCDEF";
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
    f.date_debut = f.date_fin = horloge::aujourdhui();
    return f;
}

std::int64_t compter_ventes(const FiltreVentes& filtre) {
    // Named, not bound: some compilers refuse a lambda capturing a structured binding.
    const auto cond = condition(filtre);
    return db::db_lecture([&](db::Curseur& cur) {
        auto r = cur.requete("SELECT COUNT(*) FROM sales s" + cond.first);
        lier_tout(r, cond.second, [](db::Requete&, int) {});
        return r.suivante() ? r.entier(0) : 0;
    });
}

std::vector<VenteTrouvee> page_ventes(const FiltreVentes& filtre, std::int64_t debut,
                                      std::int64_t nombre) {
    const auto cond = condition(filtre);
    return db::db_lecture([&](db::Curseur& cur) {
        auto r = cur.requete(
            "SELECT s.id, s.date, s.total, s.mode_paiement, s.vendeur,"
            " s.caisse FROM sales s" +
            cond.first + " ORDER BY s.date DESC, s.id DESC LIMIT ? OFFSET ?");
        lier_tout(r, cond.second, [&](db::Requete& q, int i) {
            q.lier(i, static_cast<long long>(nombre));
            q.lier(i + 1, static_cast<long long>(std::max<std::int64_t>(debut, 0)));
        });
        std::vector<VenteTrouvee> ventes;
        while (r.suivante()) {
            db::Ligne l(r);
            ventes.push_back({l.entier("id"), l.texte("date"), l.reel("total"),
                              l.texte("mode_paiement"), l.texte_opt("vendeur"),
                              l.texte_opt("caisse")});
        }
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
    m_nombre = compter_ventes(m_filtre);
}

void FenetreVentes::lire(std::int64_t premiere, std::int64_t derniere) {
    premiere = std::max<std::int64_t>(premiere, 0);
    derniere = std::min(derniere, m_nombre - 1);
    for (std::int64_t n = premiere / m_taille_page;
         premiere <= derniere && n <= derniere / m_taille_page; ++n) {
        if (m_pages.count(n))
            continue;
        m_pages[n] = page_ventes(m_filtre, n * m_taille_page, m_taille_page);
        m_ordre.push_back(n);
        ++m_lectures;
        // The page read longest ago goes, unless it is one asked for now.
        while (m_ordre.size() > m_pages_gardees) {
            const std::int64_t vieille = m_ordre.front();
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
    return rang < page->second.size() ? &page->second[rang] : nullptr;
}

}  // namespace historique
