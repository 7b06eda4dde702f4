#include "core/panier.h"

#include <algorithm>
#include <charconv>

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
