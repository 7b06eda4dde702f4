#pragma once

// Runs a function in a child process whose files cannot grow past `limite` bytes, as on
// a full disk (RLIMIT_FSIZE, SIGXFSZ ignored so that writes fail with EFBIG instead of
// killing it). Returns what the child reported: the text of what it threw, or the text
// it returned.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace test {

inline std::string sur_disque_plein(rlim_t limite, const std::function<std::string()>& fn) {
    int tube[2];
    if (::pipe(tube) != 0)
        return "pipe";
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::close(tube[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limite, limite};
        ::setrlimit(RLIMIT_FSIZE, &r);
        std::string texte;
        try {
            texte = fn();
        } catch (const std::exception& e) {
            texte = e.what();
        }
        (void)!::write(tube[1], texte.data(), texte.size());
        ::_exit(0);
    }
    ::close(tube[1]);
    std::string texte;
    char bloc[256];
    for (ssize_t n; (n = ::read(tube[0], bloc, sizeof bloc)) > 0;)
        texte.append(bloc, static_cast<std::size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    return texte;
}

}  // namespace test
