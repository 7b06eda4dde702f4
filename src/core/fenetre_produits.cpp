/*
 * Keeps a window of product rows read from the store in pages of m_taille_page rows, held in a map
 * keyed by page number. recharger resets everything, then counts the filter's rows and reads the
 * pages the view is about to paint, all inside one db_lecture. The public lire opens a read only
 * when a page it needs is missing. produit reads first and then looks up the row, while lu only
 * looks up. faire_place bounds the pages held by dropping the one farthest from the range being
 * read, and ligne_de searches the held pages before asking the store.
 */
#include "core/fenetre_produits.h"

#include <algorithm>
#include <cstdlib>

namespace catalogue {

// Both sizes are raised to at least 1: a page size of 0 would divide by zero in every row-to-page
// step, and a limit of 0 would leave faire_place searching for a page to drop in an empty map.
FenetreProduits::FenetreProduits(std::int64_t taille_page, std::size_t pages_gardees)
    : m_taille_page(std::max<std::int64_t>(taille_page, 1)),
      m_pages_gardees(std::max<std::size_t>(pages_gardees, 1)) {}

void FenetreProduits::recharger(const models::FiltreCatalogue& filtre, const Attendu& attendu) {
    m_filtre = filtre;
    m_pages.clear();
    m_rang_garde.reset();
    m_lectures = 0;
    m_nombre = 0;  // a count that fails leaves no row
    db::db_lecture([&](db::Curseur& cur) {
        m_nombre = models::compter_produits(cur, m_filtre);
        if (attendu.garde) {
            // The pair stores the product id together with its row, even when that row is none, so
            // ligne_de can answer for that product later without a query.
            const auto rang = models::rang_produit(cur, m_filtre, *attendu.garde);
            m_rang_garde.emplace(*attendu.garde, rang);
            // The view scrolls to it: the rows around it are the ones painted then.
            if (rang)
                lire(cur, *rang - attendu.autour, *rang + attendu.autour);
        }
        // Fewer rows than before: the view's scroll stops at the last ones.
        const std::int64_t lignes = attendu.derniere - attendu.premiere;
        // Worked example: premiere 950, derniere 999 gives lignes 49. With m_nombre 300, the lower
        // bound is max(300-1-49, 0) = 250, so de = min(950, 250) = 250 and rows 250 to 299 are
        // read. With m_nombre 20, de is 0 and lire clamps the end to row 19.
        const std::int64_t de =
            std::min(attendu.premiere, std::max<std::int64_t>(m_nombre - 1 - lignes, 0));
        lire(cur, de, de + lignes);
    });
}

void FenetreProduits::faire_place(std::int64_t garder_de, std::int64_t garder_a) {
    // Below the limit nothing is dropped; at or above it, at most one page goes before each new
    // page is read.
    if (m_pages.size() < m_pages_gardees)
        return;
    auto distance = [&](std::int64_t n) {
        // The distance is 0 for page numbers inside the range and otherwise counts pages to its
        // nearest end: for the range 5 to 6, page 2 and page 9 are both 3 away.
        return n < garder_de ? garder_de - n : n > garder_a ? n - garder_a : 0;
    };
    auto loin = std::max_element(m_pages.begin(), m_pages.end(), [&](auto& a, auto& b) {
        return distance(a.first) < distance(b.first);
    });
    // When every held page lies inside the range being read, none is dropped, and the map grows
    // past m_pages_gardees for that read.
    if (distance(loin->first) > 0)
        m_pages.erase(loin);
}

void FenetreProduits::lire(db::Curseur& cur, std::int64_t premiere, std::int64_t derniere) {
    premiere = std::max<std::int64_t>(premiere, 0);
    // With m_nombre 0, derniere becomes -1, so the check below returns without reading.
    derniere = std::min(derniere, m_nombre - 1);
    if (premiere > derniere)
        return;
    // Integer division maps rows to pages: with pages of 100, rows 150 to 260 fall on pages 1 and
    // 2.
    const std::int64_t de = premiere / m_taille_page, a = derniere / m_taille_page;
    for (std::int64_t n = de; n <= a; ++n) {
        if (m_pages.count(n))
            continue;
        faire_place(de, a);
        // The last page may come back with fewer rows than m_taille_page; lu checks each page's
        // real size.
        auto lues = models::page_produits(cur, m_filtre, n * m_taille_page, m_taille_page);
        ++m_lectures;
        m_pages.emplace(n, std::move(lues));
    }
}

void FenetreProduits::lire(std::int64_t premiere, std::int64_t derniere) {
    premiere = std::max<std::int64_t>(premiere, 0);
    derniere = std::min(derniere, m_nombre - 1);
    // Pages held already open no scope: the view asks at every scroll.
    for (std::int64_t n = premiere / m_taille_page;
         premiere <= derniere && n <= derniere / m_taille_page; ++n)
        if (!m_pages.count(n)) {
            // One read covers every missing page of the range, and the private lire skips pages
            // already held.
            db::db_lecture([&](db::Curseur& cur) { lire(cur, premiere, derniere); });
            return;
        }
}

const models::Produit* FenetreProduits::produit(std::int64_t ligne) {
    lire(ligne, ligne);
    return lu(ligne);
}

const models::Produit* FenetreProduits::lu(std::int64_t ligne) const {
    if (ligne < 0 || ligne >= m_nombre)
        return nullptr;
    auto page = m_pages.find(ligne / m_taille_page);
    if (page == m_pages.end())
        return nullptr;
    const auto rang = static_cast<std::size_t>(ligne % m_taille_page);
    // A page shorter than the count expected, because products were removed since the reload,
    // gives null for the rows it lacks.
    return rang < page->second.size() ? &page->second[rang] : nullptr;
}

std::optional<std::int64_t> FenetreProduits::ligne_de(std::int64_t product_id) const {
    for (const auto& [numero, lignes] : m_pages)
        for (std::size_t i = 0; i < lignes.size(); ++i)
            if (lignes[i].id == product_id)
                return numero * m_taille_page + static_cast<std::int64_t>(i);
    if (m_rang_garde && m_rang_garde->first == product_id)
        return m_rang_garde->second;
    // Otherwise this const method asks the store.
    return models::rang_produit(m_filtre, product_id);
}

}  // namespace catalogue
