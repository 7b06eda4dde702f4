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
    m_nombre = models::compter_produits(m_filtre);
}

const models::Produit* FenetreProduits::produit(std::int64_t ligne) {
    if (ligne < 0 || ligne >= m_nombre)
        return nullptr;
    const std::int64_t numero = ligne / m_taille_page;
    auto page = m_pages.find(numero);
    if (page == m_pages.end()) {
        if (m_pages.size() >= m_pages_gardees) {
            // Drop the page farthest from the one the view needs now.
            auto loin = std::max_element(m_pages.begin(), m_pages.end(), [&](auto& a, auto& b) {
                return std::abs(a.first - numero) < std::abs(b.first - numero);
            });
            m_pages.erase(loin);
        }
        page = m_pages
                   .emplace(numero,
                            models::page_produits(m_filtre, numero * m_taille_page, m_taille_page))
                   .first;
        ++m_lectures;
    }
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
