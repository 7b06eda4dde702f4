#include "app/instance_unique.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/fichier.h"

namespace app {

namespace {

[[noreturn]] void refuser(const std::filesystem::path& fichier, const std::string& raison) {
    throw std::runtime_error("Impossible d'utiliser le verrou « " + fichier.string() +
                             " » : " + raison + ".");
}

}  // namespace

std::optional<VerrouMaison> VerrouMaison::prendre(const std::filesystem::path& fichier) {
    // Close-on-exec: a viewer started by xdg-open must not inherit the lock and keep
    // the home "open" after the program has quit. No link is followed: a link planted
    // under the lock's name would make the program write into the file it points to.
    const int drapeaux = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    bool cree = true;
    int fd = ::open(fichier.c_str(), drapeaux | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        cree = false;
        fd = ::open(fichier.c_str(), drapeaux | O_NONBLOCK);
    }
    if (fd < 0) {
        if (errno == ELOOP)
            refuser(fichier, "c'est un lien symbolique ; supprimez-le, puis relancez le programme");
        refuser(fichier, fichier::raison_systeme(errno));
    }
    struct stat st {};
    if (!cree && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
                  st.st_uid != ::geteuid())) {
        ::close(fd);
        refuser(fichier,
                "ce n'est pas un fichier ordinaire de ce compte ; supprimez-le, puis relancez le "
                "programme");
    }
    // A lock left readable by an older release: another account could hold it.
    if (!cree)
        ::fchmod(fd, 0600);
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return std::nullopt;
        refuser(fichier, fichier::raison_systeme(e));
    }
    // The holder's process id, for whoever looks at the file; the lock alone decides.
    // Written only into the program's own file (checked above: regular, single, ours).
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
