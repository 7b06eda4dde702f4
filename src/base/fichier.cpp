/*
 * Writes files so that a reader sees either the old content or the whole new one. Bytes go to an
 * unnamed file (O_TMPFILE) in the target's folder, or else to an exclusive temporary named after
 * the target. finir then sets the mode, flushes, names the file, renames it over the target and
 * flushes the folder. A LotSansSynchro on the thread's stack suspends both flushes and collects
 * the folders, which are flushed once when the outermost batch ends. Provisoire reserves a
 * temporary name for installer to rename into place, and nettoyer_provisoires sweeps temporaries a
 * crash left behind.
 */
#include "base/fichier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace fichier {

namespace fs = std::filesystem;

// Declared ahead because finir calls it; it may only run while a batch is active, since it reads
// t_lot's folder list.
void noter_dossier(const fs::path& dossier);

namespace {

std::string raison(int erreur) {
    return raison_systeme(erreur);
}

// The pid keeps names apart across processes and the atomic counter within one, e.g.
// "stock.db.tmp-4211-3"; est_provisoire recognizes exactly this shape.
std::string nom_provisoire(const fs::path& final) {
    static std::atomic<unsigned> compteur{0};
    return final.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++compteur);
}

// Mode of the file being replaced, or 0600 for a new one.
mode_t mode_cible(const fs::path& final) {
    // A replaced regular file keeps all its permission bits (07777); a missing or non-regular
    // target gets 0600.
    struct stat st {};
    if (::stat(final.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0600;
}

// Opens a fresh temporary file; -1 with errno set on failure.
int ouvrir(const std::string& nom) {
    // O_EXCL makes the open fail rather than reuse a name that already exists.
    return ::open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// An unnamed file in the target's folder, where the file system allows it: a kill before
// it is named leaves nothing behind. -1 when it cannot be made.
int ouvrir_anonyme(const fs::path& final) {
    const fs::path dossier = final.parent_path().empty() ? fs::path(".") : final.parent_path();
    // O_TMPFILE takes the folder, not a file name; where it is unsupported the -1 sends the caller
    // to a named temporary.
    return ::open(dossier.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Gives the unnamed file its temporary name, just before the rename; errno on failure.
bool nommer(int fd, const std::string& provisoire) {
    // linkat through /proc/self/fd with AT_SYMLINK_FOLLOW gives the open unnamed file a name,
    // which the rename then moves onto the target.
    const std::string lien = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, lien.c_str(), AT_FDCWD, provisoire.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The innermost batch of this thread, or null when each write flushes at once; each batch links to
// the one it encloses.
thread_local LotSansSynchro* t_lot = nullptr;

fs::path dossier_de(const fs::path& final) {
    return final.parent_path().empty() ? fs::path(".") : final.parent_path();
}

void synchroniser_dossier(const fs::path& dossier) {
    int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // the rename is done; a folder that cannot be opened cannot be flushed
    ::fsync(fd);
    ::close(fd);
}

// fsync, the target's mode, close, rename, folder fsync (both left to the batch under
// way, if any). The descriptor is closed in every case; errno names the failure.
void finir(int fd, const std::string& provisoire, const fs::path& final, int mode_impose = -1,
           bool anonyme = false) {
    // copier passes the source's mode; ecrire and Provisoire::installer pass -1 to keep the
    // target's mode.
    const mode_t mode = mode_impose >= 0 ? static_cast<mode_t>(mode_impose) : mode_cible(final);
    const bool synchro = t_lot == nullptr;
    int e = 0;
    // Short-circuit order: a failed fchmod skips fsync and naming, and the first errno is kept
    // even if close fails too.
    if (::fchmod(fd, mode) != 0 || (synchro && ::fsync(fd) != 0) ||
        (anonyme && !nommer(fd, provisoire)))
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    // The rename replaces the target in one step, so readers never see a half-written file; it is
    // skipped once an earlier step failed.
    if (e == 0 && std::rename(provisoire.c_str(), final.c_str()) != 0)
        e = errno;
    if (e != 0) {
        ::unlink(provisoire.c_str());
        throw ErreurEcriture(message_ecriture(final, e));
    }
    // Outside a batch the folder is flushed now so the rename survives a crash; inside one it is
    // queued for the batch's end.
    if (synchro)
        synchroniser_dossier(dossier_de(final));
    else
        noter_dossier(dossier_de(final));
}

}  // namespace

void noter_dossier(const fs::path& dossier) {
    // Each folder is queued once, however many files in it are written during the batch.
    auto& dossiers = t_lot->m_dossiers;
    if (std::find(dossiers.begin(), dossiers.end(), dossier) == dossiers.end())
        dossiers.push_back(dossier);
}

// Batches nest: the new one remembers the enclosing one and becomes the thread's current batch.
LotSansSynchro::LotSansSynchro() : m_englobant(t_lot) {
    t_lot = this;
}

LotSansSynchro::~LotSansSynchro() {
    t_lot = m_englobant;
    // t_lot is restored first, so an inner batch hands its folders to the outer one and only the
    // outermost flushes them.
    for (const fs::path& dossier : m_dossiers) {
        if (t_lot)
            noter_dossier(dossier);
        else
            synchroniser_dossier(dossier);
    }
}

std::string raison_systeme(int erreur) {
    switch (erreur) {
        case EACCES:
        case EPERM:
            return "accès refusé";
        case ENOENT:
        case ENOTDIR:
            return "dossier introuvable";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "plus de place sur le disque";
        case EROFS:
            return "support en lecture seule";
        case EISDIR:
            return "un dossier porte ce nom";
        case EEXIST:
            return "un fichier porte déjà ce nom";
        case EBUSY:
        case ETXTBSY:
            return "fichier occupé par un autre programme";
        case ENAMETOOLONG:
            return "nom trop long";
        case ELOOP:
            return "lien symbolique refusé";
        case EMLINK:
        case ENOTEMPTY:
            return "dossier plein";
        case EMFILE:
        case ENFILE:
            return "trop de fichiers ouverts";
        case ENOMEM:
            return "mémoire insuffisante";
        case EXDEV:
            return "fichier sur un autre disque";
        case ENXIO:
        case ENODEV:
            return "périphérique absent ou retiré";
        case EINVAL:
            return "opération refusée par le système de fichiers";
        case EAGAIN:
        case EINTR:
            return "opération interrompue, réessayez";
        case EIO:
            return "erreur d'entrée-sortie du disque";
        default:
            return "erreur du système (code " + std::to_string(erreur) + ")";
    }
}

std::string message_ecriture(const fs::path& chemin, int erreur) {
    return "Impossible d'écrire le fichier « " + chemin.string() + " » : " + raison(erreur) + ".";
}

void ecrire(const fs::path& chemin, std::span<const std::uint8_t> octets) {
    const std::string provisoire = nom_provisoire(chemin);
    int fd = ouvrir_anonyme(chemin);
    const bool anonyme = fd >= 0;
    if (!anonyme)
        fd = ouvrir(provisoire);
    // Both ways of opening failed; errno comes from the named open.
    if (fd < 0)
        throw ErreurEcriture(message_ecriture(chemin, errno));
    std::size_t ecrit = 0;
    while (ecrit < octets.size()) {
        ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it counts as a full disk.
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            if (!anonyme)
                ::unlink(provisoire.c_str());
            throw ErreurEcriture(message_ecriture(chemin, e));
        }
        ecrit += static_cast<std::size_t>(n);
    }
    finir(fd, provisoire, chemin, -1, anonyme);
}

void ecrire(const fs::path& chemin, std::string_view octets) {
    ecrire(chemin, std::span(reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()));
}

void copier(const fs::path& source, const fs::path& cible) {
    const int entree = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (entree < 0)
        throw ErreurEcriture(message_ecriture(cible, errno));
    // The source's stat gives the copy its mode and its access and modification times.
    struct stat st {};
    ::fstat(entree, &st);
    const std::string provisoire = nom_provisoire(cible);
    int sortie = ouvrir_anonyme(cible);
    const bool anonyme = sortie >= 0;
    if (!anonyme)
        sortie = ouvrir(provisoire);
    if (sortie < 0) {
        const int e = errno;
        ::close(entree);
        throw ErreurEcriture(message_ecriture(cible, e));
    }
    // echec closes both descriptors, removes a named temporary and throws, so the loops never go
    // on after it.
    auto echec = [&](int e) {
        ::close(entree);
        ::close(sortie);
        if (!anonyme)
            ::unlink(provisoire.c_str());
        throw ErreurEcriture(message_ecriture(cible, e));
    };
    std::vector<char> tampon(1 << 16);
    for (;;) {
        ssize_t lu = ::read(entree, tampon.data(), tampon.size());
        if (lu < 0 && errno == EINTR)
            continue;
        if (lu < 0)
            echec(errno);
        if (lu == 0)
            break;
        ssize_t fait = 0;
        while (fait < lu) {
            ssize_t n = ::write(sortie, tampon.data() + fait, static_cast<std::size_t>(lu - fait));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                echec(n < 0 ? errno : ENOSPC);
            fait += n;
        }
    }
    ::close(entree);
    // Times are set before finir; changing the mode, naming and renaming leave them as they are.
    const timespec temps[2] = {st.st_atim, st.st_mtim};
    ::futimens(sortie, temps);
    finir(sortie, provisoire, cible, static_cast<int>(st.st_mode & 07777), anonyme);
}

Provisoire::Provisoire(fs::path final)
    : m_final(std::move(final)), m_chemin(nom_provisoire(m_final)) {
    // The file is created empty and closed at once, which reserves the name until installer or the
    // destructor.
    const int fd = ouvrir(m_chemin);
    if (fd < 0) {
        const int e = errno;
        m_chemin.clear();
        throw ErreurEcriture(message_ecriture(m_final, e));
    }
    ::close(fd);
}

// m_chemin empty means installer has taken the file and nothing is left to remove.
Provisoire::~Provisoire() {
    if (!m_chemin.empty())
        ::unlink(m_chemin.c_str());
}

void Provisoire::installer() {
    // Reopened without O_TRUNC, so whatever was written into the temporary is kept.
    const int fd = ::open(m_chemin.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw ErreurEcriture(message_ecriture(m_final, errno));
    // The name moves out of the object before finir, so the destructor never unlinks it, whether
    // the rename succeeds or fails.
    std::string chemin = std::move(m_chemin);
    m_chemin.clear();  // finir removes it on failure
    finir(fd, chemin, m_final);
}

bool est_provisoire(std::string_view nom) {
    // "{anything}.tmp-{digits}-{digits}"
    const std::size_t pos = nom.rfind(".tmp-");
    // "stock.db.tmp-4211-3" matches; ".tmp-1-2" (nothing before), "a.tmp-12" (no dash) and
    // "a.tmp-1-" (empty second number) do not.
    if (pos == std::string_view::npos || pos == 0)
        return false;
    std::string_view reste = nom.substr(pos + 5);
    const std::size_t tiret = reste.find('-');
    if (tiret == std::string_view::npos || tiret == 0 || tiret + 1 == reste.size())
        return false;
    for (std::size_t i = 0; i < reste.size(); ++i)
        if (i != tiret && (reste[i] < '0' || reste[i] > '9'))
            return false;
    return true;
}

std::size_t nettoyer_provisoires(const fs::path& dossier, std::chrono::seconds age) {
    std::size_t retires = 0;
    std::error_code ec;
    // Anything modified within the last `age` is left alone.
    const auto limite = fs::file_time_type::clock::now() - age;
    // A folder that cannot be listed, or an error while listing, ends the sweep quietly with the
    // count so far.
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::error_code ec2;
        if (!e.is_regular_file(ec2) || !est_provisoire(e.path().filename().string()))
            continue;
        const auto quand = e.last_write_time(ec2);
        if (ec2 || quand > limite)
            continue;  // maybe another running copy's file in progress
        // A file that vanished or cannot be removed is not counted.
        if (fs::remove(e.path(), ec2))
            ++retires;
    }
    return retires;
}

void creer_dossier_prive(const fs::path& dossier) {
    std::error_code ec;
    // An existing folder is accepted as it is; its mode is not changed.
    if (fs::is_directory(dossier, ec))
        return;
    // Each missing folder of the path is made private, not only the last one.
    if (!dossier.parent_path().empty() && dossier.parent_path() != dossier)
        creer_dossier_prive(dossier.parent_path());
    // EEXIST covers a folder made meanwhile as well as a file in the way; the check below tells
    // them apart.
    if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST)
        throw ErreurEcriture("Impossible de créer le dossier « " + dossier.string() +
                             " » : " + raison_systeme(errno) + ".");
    if (!fs::is_directory(dossier, ec))
        throw ErreurEcriture("Impossible de créer le dossier « " + dossier.string() +
                             " » : un fichier porte ce nom.");
}

}  // namespace fichier
