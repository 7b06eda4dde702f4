#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The stored paths of the products' QR pictures, many at once (database/models.h has one).
namespace models {

// Stores each (product id, picture path) pair in one transaction.
void maj_qr_paths(const std::vector<std::pair<std::int64_t, std::string>>& chemins);

}  // namespace models
