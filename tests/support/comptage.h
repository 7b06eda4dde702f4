#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "database/db.h"

namespace test {

// One whole number read from the store in a scope of its own (a count, a sum).
template <class... A>
std::int64_t compter(const std::string& sql, const A&... args) {
    return db::db_cursor(
        [&](db::Curseur& cur) { return cur.scalaire<std::int64_t>(sql, args...).value_or(0); });
}

// Rows of the tables a sale or a stock change writes, and the units in stock: equal
// snapshots mean nothing was written.
struct Empreinte {
    std::int64_t ventes, lignes, mouvements, unites;
    bool operator==(const Empreinte&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Empreinte& e) {
    return os << "{ventes " << e.ventes << ", lignes " << e.lignes << ", mouvements "
              << e.mouvements << ", unites " << e.unites << "}";
}

inline Empreinte empreinte() {
    return {compter("SELECT COUNT(*) FROM sales"), compter("SELECT COUNT(*) FROM sale_items"),
            compter("SELECT COUNT(*) FROM stock_movements"),
            compter("SELECT COALESCE(SUM(quantite), 0) FROM products")};
}

}  // namespace test
