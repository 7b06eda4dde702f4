#pragma once

#include <filesystem>

namespace test {

// Builds at `chemin` a database the way an older release did, stamped `version`
// (0: before versioning). Columns that later migrations add are missing up to that
// version; the ones a release had added at start-up stand after the others. It holds
// data: 2 categories ("Coques" id 1, "Câbles" id 2), 3 products (ACC-0001 "Coque
// silicone" 2500/1800 stock 10, ACC-0002 "Câble USB-C" 1500/900 stock 4, ACC-0003
// "Chargeur 20W" 6000/4000 stock 0, no category), 2 sales of 2026-03-01 (#1: 2 x
// ACC-0001 = 5000, "Espèces"; #2: 1 x ACC-0002 + 1 x ACC-0003 = 7500, "Carte") with
// their "sortie" movements and the initial "entree" movements, and one user "patron".
// Versions 0 to 9 are accepted; at 9 the database is current.
void construire_base_ancienne(const std::filesystem::path& chemin, int version);

}  // namespace test
