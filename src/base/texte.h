#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers. Invalid byte sequences are kept as they are, never a failure.
namespace texte {

// Blanks (spaces, tabs, line ends) removed at both ends.
std::string trim(std::string_view s);
bool est_blanc(std::string_view s);  // empty once trimmed

// Full Unicode case folding of every letter ("É" -> "é").
std::string minuscules(std::string_view s);
std::string majuscules(std::string_view s);
// Folds A to Z only, as SQLite's LOWER does.
std::string minuscules_ascii(std::string_view s);

// Search key of a text: case, accents and compatibility forms folded over all of
// Unicode ("Câble" -> "cable", "Œuf" -> "oeuf", "ﬁ" -> "fi"); control characters and
// invisible ones dropped. Two texts that a French reader takes as the same word fold
// alike.
std::string replier(std::string_view s);

// Valid UTF-8 for a document: each malformed sequence becomes U+FFFD, NUL bytes go.
std::string utf8_sur(std::string_view s);

// Length and cut in code points, not bytes.
std::size_t longueur(std::string_view s);
std::string tronquer(std::string_view s, std::size_t n);

}  // namespace texte
