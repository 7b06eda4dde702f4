#pragma once

#include <filesystem>
#include <optional>

namespace app {

// One program per home: an exclusive lock on a file of the home, held for the life of
// this object. The kernel drops it when the process ends, a crash or a kill included,
// so a stale file never blocks the next start.
class VerrouMaison {
public:
    // Takes the lock on `fichier` (created 0600 when missing). None when another process
    // holds it. Throws std::runtime_error with a French sentence when the file cannot be
    // used: a symbolic link, not a plain file of this account, or a system error.
    static std::optional<VerrouMaison> prendre(const std::filesystem::path& fichier);

    VerrouMaison(VerrouMaison&& autre) noexcept;
    VerrouMaison& operator=(VerrouMaison&& autre) noexcept;
    VerrouMaison(const VerrouMaison&) = delete;
    VerrouMaison& operator=(const VerrouMaison&) = delete;
    ~VerrouMaison();

private:
    explicit VerrouMaison(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The lock file of a home.
std::filesystem::path fichier_verrou(const std::filesystem::path& home);

}  // namespace app
