/*
 * Writes a byte buffer to a path through a temporary file beside it, created exclusively and then
 * renamed over the target. The target therefore holds either its old content or all of the new. A
 * scope guard closes the temporary's descriptor and unlinks the file on every early exit. Each
 * failure becomes an ErreurEcriture whose French message names the target path and a short reason
 * taken from errno.
 */
#include "pdf/fichier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pdf {

namespace {
// Several errno values share one phrase, such as EACCES and EPERM. Any code not listed is shown by
// number, so a value of 5 gives "erreur système 5".
std::string raison(int erreur) {
    switch (erreur) {
        case EACCES:
        case EPERM:
            return "accès refusé";
        case ENOENT:
        case ENOTDIR:
            return "dossier introuvable";
        case ENOSPC:
        case EDQUOT:
            return "plus de place sur le disque";
        case EROFS:
            return "support en lecture seule";
        case EISDIR:
            return "un dossier porte ce nom";
        case EBUSY:
        case ETXTBSY:
            return "fichier occupé par un autre programme";
        case ENAMETOOLONG:
            return "nom trop long";
        default:
            return "erreur système " + std::to_string(erreur);
    }
}

// Closes the descriptor and removes the temporary file unless the write went through.
struct Temporaire {
    // Open descriptor of the temporary file, or -1 once it is closed or was never opened.
    int fd = -1;
    std::string nom;
    // Set only after the rename succeeds, when the name now refers to the target and must not be
    // unlinked.
    bool garde = false;
    ~Temporaire() {
        if (fd >= 0)
            ::close(fd);
        if (!garde && !nom.empty())
            ::unlink(nom.c_str());
    }
};
}  // namespace

std::string message_ecriture(const std::filesystem::path& chemin, int erreur) {
    return "Impossible d'écrire le fichier « " + chemin.string() + " » : " + raison(erreur) + ".";
}

void ecrire_fichier(const std::filesystem::path& chemin, std::span<const std::uint8_t> octets) {
    // A name of our own, created exclusively: mode 0666 less the umask, as for any file.
    static unsigned compteur = 0;
    // Declared before any step that can throw, so every exit below runs its cleanup.
    Temporaire tmp;
    tmp.nom =
        chemin.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++compteur);
    tmp.fd = ::open(tmp.nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (tmp.fd < 0) {
        // errno is saved at once, before building the message and throwing, which could overwrite
        // it.
        int e = errno;
        // With O_EXCL a failed open may mean another file already has this name; clearing the name
        // stops the guard from unlinking a file this call did not create.
        tmp.nom.clear();
        throw ErreurEcriture(message_ecriture(chemin, e));
    }
    std::size_t ecrit = 0;
    while (ecrit < octets.size()) {
        // write may accept fewer bytes than asked, so the loop resumes from the offset already
        // written until the whole span is out.
        ssize_t n = ::write(tmp.fd, octets.data() + ecrit, octets.size() - ecrit);
        if (n < 0) {
            // A write interrupted by a signal is retried rather than reported.
            if (errno == EINTR)
                continue;
            throw ErreurEcriture(message_ecriture(chemin, errno));
        }
        ecrit += static_cast<std::size_t>(n);
    }
    if (::close(tmp.fd) != 0) {
        // The descriptor is marked closed even when close fails, so the destructor does not close
        // it a second time.
        tmp.fd = -1;
        throw ErreurEcriture(message_ecriture(chemin, errno));
    }
    tmp.fd = -1;
    // rename replaces the target in one step; the temporary sits in the same directory, so both
    // names are on the same file system.
    if (std::rename(tmp.nom.c_str(), chemin.c_str()) != 0)
        throw ErreurEcriture(message_ecriture(chemin, errno));
    tmp.garde = true;
}

}  // namespace pdf
