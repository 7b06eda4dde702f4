#pragma once

#include <filesystem>
#include <string>

namespace test {

// Overwrites the pages that hold a table's rows (the leaves below its root, or the root
// when it is the only page) with bytes no reader can make sense of, as a bad sector
// would: the schema and the other tables still read. Returns how many pages went.
int abimer_lignes(const std::filesystem::path& base, const std::string& table);

}  // namespace test
