#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "database/models.h"

namespace catalogue {

// The rows a products table shows, read from the store by pages as they are needed: a
// reload counts the filter's rows and drops the pages read; a row asked for brings its
// page in. Only a few pages are kept, so that scrolling a large catalogue holds little.
class FenetreProduits {
public:
    explicit FenetreProduits(std::int64_t taille_page = 100, std::size_t pages_gardees = 16);

    // What a screen is about to show after a reload: the rows from `premiere` to
    // `derniere` (none when `derniere` < `premiere`) and the product kept selected, with
    // the rows around it (`autour` on either side), wherever the filter now puts it.
    struct Attendu {
        std::int64_t premiere = 0;
        std::int64_t derniere = -1;
        std::optional<std::int64_t> garde;
        std::int64_t autour = 0;
    };

    // Counts the filter's rows, finds the kept product's row and reads the pages `attendu`
    // names, all in one read of the store: the view then paints without another.
    void recharger(const models::FiltreCatalogue& filtre, const Attendu& attendu);
    void recharger(const models::FiltreCatalogue& filtre) { recharger(filtre, Attendu{}); }
    const models::FiltreCatalogue& filtre() const { return m_filtre; }

    // Rows under the filter at the last reload.
    std::int64_t nombre() const { return m_nombre; }

    // The product of a row, or none when the store has fewer rows than counted (a
    // product deleted since the reload) or the row is out of range.
    const models::Produit* produit(std::int64_t ligne);

    // Brings in the pages of rows `premiere` to `derniere` in one read of the store (throws
    // what the store throws), so that a view can then ask for them with `lu` without
    // touching the store.
    void lire(std::int64_t premiere, std::int64_t derniere);
    // The product of a row among the pages already read; none otherwise. Never reads.
    const models::Produit* lu(std::int64_t ligne) const;

    // The row of a product under the current filter (none when it is left out).
    std::optional<std::int64_t> ligne_de(std::int64_t product_id) const;

    // Pages read from the store since the last reload.
    std::int64_t lectures() const { return m_lectures; }

private:
    // The pages of rows `premiere` to `derniere` not held yet, read on the caller's scope.
    void lire(db::Curseur& cur, std::int64_t premiere, std::int64_t derniere);
    // Makes room for one more page, dropping the held page farthest from those numbered
    // `garder_de` to `garder_a`.
    void faire_place(std::int64_t garder_de, std::int64_t garder_a);
    models::FiltreCatalogue m_filtre;
    std::int64_t m_taille_page;
    std::size_t m_pages_gardees;
    std::int64_t m_nombre = 0;
    std::int64_t m_lectures = 0;
    std::map<std::int64_t, std::vector<models::Produit>> m_pages;  // by page number
    // The kept product's row found by the last reload (none when the filter leaves it out).
    std::optional<std::pair<std::int64_t, std::optional<std::int64_t>>> m_rang_garde;
};

}  // namespace catalogue
