/*
 * Runs an action in a forked child and collects its report through a pipe. The child first applies
 * the file-size limit, then drops privileges, then runs the action, and writes "OK" or the
 * exception text. The parent reads until end of file, waits for the child, and returns the report,
 * or a notice if the child did not exit normally. `confier_a_l_enfant` hands a tree to the account
 * that the privilege drop switches to.
 */
#include "support/enfant.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace test {

namespace {
// Used as both the user id and the group id.
constexpr uid_t PERSONNE = 65534;  // the conventional unprivileged account
}

void confier_a_l_enfant(const std::filesystem::path& racine) {
    // Only root can give files away; for other users, the files are already theirs.
    if (::geteuid() != 0)
        return;
    ::chown(racine.c_str(), PERSONNE, PERSONNE);
    std::error_code ec;
    // The error_code overloads make a failure end the walk quietly instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(racine, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        ::lchown(it->path().c_str(), PERSONNE, PERSONNE);
}

std::string dans_un_enfant(const std::function<void()>& action, const Contraintes& c) {
    int tube[2];
    if (::pipe(tube) != 0)
        return "(pipe impossible)";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "(fork impossible)";
    if (pid == 0) {
        ::close(tube[0]);
        std::string compte_rendu = "OK";
        try {
            if (c.taille_max_fichier) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit r{*c.taille_max_fichier, *c.taille_max_fichier};
                if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
                    throw std::runtime_error("setrlimit");
            }
            if (c.sans_privileges && ::geteuid() == 0) {
                // Groups and gid must be dropped before setuid, because after it the process may
                // no longer change them.
                if (::setgroups(0, nullptr) != 0 || ::setgid(PERSONNE) != 0 ||
                    ::setuid(PERSONNE) != 0)
                    throw std::runtime_error("setuid");
            }
            action();
        } catch (const std::exception& e) {
            compte_rendu = e.what();
        } catch (...) {
            compte_rendu = "(exception inconnue)";
        }
        std::size_t fait = 0;
        // Loops over partial writes; any failure ends the report early.
        while (fait < compte_rendu.size()) {
            ssize_t n = ::write(tube[1], compte_rendu.data() + fait, compte_rendu.size() - fait);
            if (n <= 0)
                break;
            fait += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(tube[1]);
    std::string lu;
    char tampon[512];
    ssize_t n;
    while ((n = ::read(tube[0], tampon, sizeof tampon)) > 0)
        lu.append(tampon, static_cast<std::size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    // A child stopped by a signal reports nothing useful, so its raw status is returned instead.
    if (!WIFEXITED(statut))
        return "(enfant arrêté, statut " + std::to_string(statut) + ")";
    return lu;
}

}  // namespace test
