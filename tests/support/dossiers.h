#pragma once

#include <filesystem>

namespace test {

// The checkout the tests were built from (scripts, reference files, sources to scan).
// Defined in one file only, so that no other test object carries the checkout's path and
// the compiler cache serves every other one from any checkout.
const std::filesystem::path& dossier_source();

}  // namespace test
