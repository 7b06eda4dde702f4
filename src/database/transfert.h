#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/erreurs.h"

// Moving a shop's store from its SQLite file to a PostgreSQL server, when a second till
// comes.
namespace transfert {

// A transfer refused or failed; what() says why in French. Nothing was written on the
// server, and the file is as it was.
class TransfertRefuse : public ErreurMetier {
public:
    using ErreurMetier::ErreurMetier;
};

// Rows copied, table by table, in the order they were written.
using Bilan = std::vector<std::pair<std::string, std::int64_t>>;

// Copies the SQLite store `fichier` into the database `adresse` (a libpq URI), which
// must hold no table yet. The file is read through a copy brought to the program's
// version, and never written. Every table is copied with its ids, in one transaction on
// the server: the tables made at the program's version, the rows, each id sequence set
// after the highest id the file ever gave, then the count and the sums of every column
// checked equal on both sides before the commit. Throws TransfertRefuse, or the store's
// own error for a server that cannot be reached.
Bilan transferer_vers(const std::filesystem::path& fichier, const std::string& adresse);

}  // namespace transfert
