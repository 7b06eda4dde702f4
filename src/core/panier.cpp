#include "core/panier.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/config.h"
#include "base/texte.h"

namespace panier {

EntreePanier* Panier::trouver(std::int64_t product_id) {
    for (EntreePanier& e : m_entrees) {
        if (e.produit.id == product_id)
            return &e;
    }
    return nullptr;
}

const EntreePanier* Panier::entree(std::int64_t product_id) const {
    return const_cast<Panier*>(this)->trouver(product_id);
}

Panier::Ajout Panier::ajouter(const models::Produit& p, std::int64_t n) {
    EntreePanier* e = trouver(p.id);
    const std::int64_t deja = e ? e->quantite : 0;
    const std::int64_t possible = std::clamp<std::int64_t>(p.quantite - deja, 0, n);
    if (possible > 0) {
        if (e)
            e->quantite += possible;
        else
            m_entrees.push_back({p, possible});
    }
    return possible < n ? Ajout::stock_max : Ajout::ajoute;
}

Panier::Saisie Panier::fixer(std::int64_t product_id, std::int64_t quantite) {
    EntreePanier* e = trouver(product_id);
    if (!e)
        return Saisie::absent;
    if (quantite < 1)
        return Saisie::trop_petite;
    if (quantite > e->produit.quantite)
        return Saisie::au_dela_du_stock;
    e->quantite = quantite;
    return Saisie::faite;
}

Panier::Changement Panier::modifier(std::int64_t product_id, std::int64_t delta) {
    EntreePanier* e = trouver(product_id);
    if (!e)
        return Changement::absent;
    std::int64_t nouvelle = e->quantite + delta;
    if (nouvelle <= 0) {
        retirer(product_id);
        return Changement::retire;
    }
    if (nouvelle > e->produit.quantite)
        return Changement::au_dela_du_stock;
    e->quantite = nouvelle;
    return Changement::fait;
}

bool Panier::retirer(std::int64_t product_id) {
    return std::erase_if(m_entrees,
                         [&](const EntreePanier& e) { return e.produit.id == product_id; }) > 0;
}

double Panier::total() const {
    double t = 0.0;
    for (const EntreePanier& e : m_entrees)
        t += static_cast<double>(e.quantite) * e.produit.prix_vente;
    return t;
}

std::int64_t Panier::articles() const {
    std::int64_t n = 0;
    for (const EntreePanier& e : m_entrees)
        n += e.quantite;
    return n;
}

namespace detail {

std::optional<double> lire_montant(const std::string& texte) {
    std::string brut = texte::trim(texte);
    std::string net;
    for (std::size_t i = 0; i < brut.size(); ++i) {
        // Spaces typed as thousands separators, the no-break ones of pasted amounts too.
        if (brut[i] == ' ')
            continue;
        if (brut.compare(i, 2, "\u00a0") == 0) {
            i += 1;
            continue;
        }
        if (brut.compare(i, 3, "\u202f") == 0) {
            i += 2;
            continue;
        }
        net += brut[i] == ',' ? '.' : brut[i];
    }
    if (net.empty())
        return std::nullopt;
    return config::detail::lire_nombre(net).value_or(std::nan(""));
}

double arrondi(double montant) {
    if (!std::isfinite(montant))
        return montant;
    return config::detail::lire_nombre(config::detail::fixe(montant, config::DECIMALES))
        .value_or(montant);
}

std::optional<Multiple> lire_multiple(const std::string& texte) {
    const std::size_t etoile = texte.find('*');
    if (etoile == std::string::npos || etoile == 0 || etoile > 4 || etoile + 1 >= texte.size())
        return std::nullopt;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < etoile; ++i) {
        if (texte[i] < '0' || texte[i] > '9')
            return std::nullopt;
        n = n * 10 + (texte[i] - '0');
    }
    if (n < 1)
        return std::nullopt;
    std::string code = texte::trim(texte.substr(etoile + 1));
    if (code.empty())
        return std::nullopt;
    return Multiple{n, code};
}

std::optional<double> manque(double total, const std::string& recu) {
    std::optional<double> montant = lire_montant(recu);
    if (!montant || std::isnan(*montant))
        return std::nullopt;
    const double reste = arrondi(arrondi(total) - arrondi(*montant));
    if (reste <= 0)
        return std::nullopt;
    return reste;
}

Monnaie calc_monnaie(double total, const std::string& recu) {
    std::optional<double> montant = lire_montant(recu);
    if (!montant)
        return {"Monnaie : —", Monnaie::Etat::vide};
    if (std::isnan(*montant))
        return {"Montant invalide", Monnaie::Etat::invalide};
    // Compared as shown: 0.10 + 0.20 paid with 0.30 owes nothing.
    const double difference = arrondi(arrondi(*montant) - arrondi(total));
    if (difference < 0)
        return {"Manque " + config::format_prix(-difference), Monnaie::Etat::manque};
    return {"Monnaie : " + config::format_prix(difference), Monnaie::Etat::rendu};
}

Reference lire_reference(const std::string& code) {
    Reference r;
    if (code.size() < 6 || texte::minuscules_ascii(code.substr(0, 6)) != "vente-")
        return r;
    r.est_reference = true;
    std::string nombre = texte::trim(code.substr(code.find('-') + 1));
    std::string_view v = nombre;
    bool negatif = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negatif = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.front() < '0' || v.front() > '9')
        return r;
    std::int64_t id = 0;
    auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), id);
    if (ec == std::errc() && fin == v.data() + v.size())
        r.sale_id = negatif ? -id : id;
    return r;
}

}  // namespace detail

}  // namespace panier
