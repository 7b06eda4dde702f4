#pragma once

#include <filesystem>
#include <string>

namespace test {

// The schema and every row of every table of a database file, as text, in a fixed
// order: two files with the same content give the same text whatever their pages.
std::string contenu_base(const std::filesystem::path& chemin);

}  // namespace test
