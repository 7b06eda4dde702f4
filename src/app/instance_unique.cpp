#include "app/instance_unique.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace app {

std::optional<VerrouMaison> VerrouMaison::prendre(const std::filesystem::path& fichier) {
    // Close-on-exec: a viewer started by xdg-open must not inherit the lock and keep
    // the home "open" after the program has quit.
    int fd = ::open(fichier.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("impossible d'ouvrir le verrou", fichier,
                                                std::error_code(errno, std::generic_category()));
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return std::nullopt;
        throw std::filesystem::filesystem_error("impossible de poser le verrou", fichier,
                                                std::error_code(e, std::generic_category()));
    }
    // The holder's process id, for whoever looks at the file; the lock alone decides.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // Informative only.
    }
    return VerrouMaison(fd);
}

VerrouMaison::VerrouMaison(VerrouMaison&& autre) noexcept : m_fd(std::exchange(autre.m_fd, -1)) {}

VerrouMaison& VerrouMaison::operator=(VerrouMaison&& autre) noexcept {
    if (this != &autre) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(autre.m_fd, -1);
    }
    return *this;
}

VerrouMaison::~VerrouMaison() {
    // Closing the last descriptor releases the lock; the file stays, unlocked.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::filesystem::path fichier_verrou(const std::filesystem::path& home) {
    return home / ".vimarda.verrou";
}

}  // namespace app
