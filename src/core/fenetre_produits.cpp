#include "core/fenetre_produits.h"

#include <algorithm>
#include <cstdlib>

namespace catalogue {

FenetreProduits::FenetreProduits(std::int64_t taille_page, std::size_t pages_gardees)
    : m_taille_page(std::max<std::int64_t>(taille_page, 1)),
      m_pages_gardees(std::max<std::size_t>(pages_gardees, 1)) {}

void FenetreProduits::recharger(const models::FiltreCatalogue& filtre) {
    m_filtre = filtre;
    m_pages.clear();
    m_lectures = 0;
    m_nombre = 0;  // a count that fails leaves no row
    m_nombre = models::compter_produits(m_filtre);
}

std::vector<models::Produit>& FenetreProduits::page(std::int64_t numero, std::int64_t garder_de,
                                                    std::int64_t garder_a) {
    auto page = m_pages.find(numero);
    if (page != m_pages.end())
        return page->second;
    if (m_pages.size() >= m_pages_gardees) {
        // Drop the page farthest from the ones the view needs now.
        auto distance = [&](std::int64_t n) {
            return n < garder_de ? garder_de - n : n > garder_a ? n - garder_a : 0;
        };
        auto loin = std::max_element(m_pages.begin(), m_pages.end(), [&](auto& a, auto& b) {
            return distance(a.first) < distance(b.first);
        });
        if (distance(loin->first) > 0)
            m_pages.erase(loin);
    }
    auto lues = models::page_produits(m_filtre, numero * m_taille_page, m_taille_page);
    ++m_lectures;
    return m_pages.emplace(numero, std::move(lues)).first->second;
}

const models::Produit* FenetreProduits::produit(std::int64_t ligne) {
    if (ligne < 0 || ligne >= m_nombre)
        return nullptr;
    const std::int64_t numero = ligne / m_taille_page;
    const auto& lignes = page(numero, numero, numero);
    const auto rang = static_cast<std::size_t>(ligne % m_taille_page);
    return rang < lignes.size() ? &lignes[rang] : nullptr;
}

void FenetreProduits::lire(std::int64_t premiere, std::int64_t derniere) {
    premiere = std::max<std::int64_t>(premiere, 0);
    derniere = std::min(derniere, m_nombre - 1);
    if (premiere > derniere)
        return;
    const std::int64_t de = premiere / m_taille_page, a = derniere / m_taille_page;
    for (std::int64_t n = de; n <= a; ++n)
        page(n, de, a);
}

const models::Produit* FenetreProduits::lu(std::int64_t ligne) const {
    if (ligne < 0 || ligne >= m_nombre)
        return nullptr;
    auto page = m_pages.find(ligne / m_taille_page);
    if (page == m_pages.end())
        return nullptr;
    const auto rang = static_cast<std::size_t>(ligne % m_taille_page);
    return rang < page->second.size() ? &page->second[rang] : nullptr;
}

std::optional<std::int64_t> FenetreProduits::ligne_de(std::int64_t product_id) const {
    for (const auto& [numero, lignes] : m_pages)
        for (std::size_t i = 0; i < lignes.size(); ++i)
            if (lignes[i].id == product_id)
                return numero * m_taille_page + static_cast<std::int64_t>(i);
    return models::rang_produit(m_filtre, product_id);
}

}  // namespace catalogue
