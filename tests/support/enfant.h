#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace test {

// How the child runs.
struct Contraintes {
    // Largest size any file may grow to (RLIMIT_FSIZE), SIGXFSZ ignored: writes past it
    // fail with EFBIG as on a full disk.
    std::optional<std::uint64_t> taille_max_fichier;
    // Run as an unprivileged account (when the tests run as root, which ignores file
    // permissions): read-only folders and files are then read-only for the child.
    bool sans_privileges = false;
};

// Runs `action` in a forked child and returns what it reports: "OK" when it returns,
// else the what() of the exception it threw.
std::string dans_un_enfant(const std::function<void()>& action, const Contraintes& c = {});

// When the tests run as root: gives the tree to the unprivileged account that
// dans_un_enfant uses with sans_privileges. Does nothing otherwise.
void confier_a_l_enfant(const std::filesystem::path& racine);

}  // namespace test
