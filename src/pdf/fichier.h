#pragma once

#include "base/fichier.h"

// The PDF writers' names for the program's one atomic file writer.
namespace pdf {

using fichier::ErreurEcriture;
using fichier::message_ecriture;

inline void ecrire_fichier(const std::filesystem::path& chemin,
                           std::span<const std::uint8_t> octets) {
    fichier::ecrire(chemin, octets);
}

}  // namespace pdf
