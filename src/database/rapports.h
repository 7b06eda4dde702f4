#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// What the reports and the sales history read, on the caller's scope. What a filter means
// (day bounds, folding, who sees what) is core's; here only the SQL.
namespace db::rapports {

// A search among sales; empty texts and absent values mean any. Texts are matched as
// given: the user's "%" and "_" are plain characters.
struct CriteresVentes {
    std::optional<std::pair<std::string, std::string>> dates;  // [debut, fin)
    std::optional<std::int64_t> numero;
    std::optional<std::pair<double, double>> total;  // [min, max)
    std::string produit;                             // part of a sold product's folded search text
    std::string mode;                                // a payment mode the sale used
    std::string reference;                           // part of a payment's reference, in lower case
    std::string client;                              // part of the customer's folded search text
    std::string vendeur;
    std::string caisse;
};

struct VenteTrouvee {
    std::int64_t id = 0;
    std::string date;
    double total = 0;
    std::string mode_paiement;
    std::optional<std::string> vendeur;
    std::optional<std::string> caisse;
};

std::int64_t compter_ventes(Curseur& cur, const CriteresVentes& c);

// Newest first, `nombre` of them after skipping `debut`.
std::vector<VenteTrouvee> page_ventes(Curseur& cur, const CriteresVentes& c, std::int64_t debut,
                                      std::int64_t nombre);

}  // namespace db::rapports
