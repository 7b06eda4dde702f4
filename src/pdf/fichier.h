#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace pdf {

// A generated file (document or picture) that could not be written; what() is a French
// sentence naming the file and the reason.
class ErreurEcriture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the bytes to a temporary file beside `chemin`, then renames it over `chemin`:
// a reader never sees half a file, and an existing file is replaced whole or kept.
// Throws ErreurEcriture.
void ecrire_fichier(const std::filesystem::path& chemin, std::span<const std::uint8_t> octets);

// "Impossible d'écrire le fichier « … » : raison." for an errno value.
std::string message_ecriture(const std::filesystem::path& chemin, int erreur);

}  // namespace pdf
