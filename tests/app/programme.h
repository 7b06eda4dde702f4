/*
 * Programme starts the built executable with posix_spawn in its constructor, sending standard
 * output and standard error to the journal's ".out" and ".err" files. attendre blocks until the
 * child ends and fini only polls; both store the code once. The destructor kills and reaps a child
 * not yet seen to end. attendre_que polls a condition every 20 ms until a deadline.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The parent's environment, copied into the child's.
extern char** environ;

namespace test {

// The built program's path (defined in programme.cpp alone: see support/dossiers.h).
const char* executable_vimarda();

// The built program, started as a user would from a shell: headless, never on a
// display (a box would wait for a click), with the given arguments and variables.
class Programme {
public:
    Programme(std::vector<std::string> arguments, std::filesystem::path journal,
              std::map<std::string, std::string> variables = {})
        : m_journal(std::move(journal)) {
        // A map keeps one value per name, so later assignments override earlier ones.
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v(*e);
            auto egal = v.find('=');
            // An entry without '=' gets an empty value.
            env[v.substr(0, egal)] = egal == std::string::npos ? "" : v.substr(egal + 1);
        }
        // With no display variable, the child cannot reach a display, and VIMARDA_HOME comes only
        // from `variables`.
        env.erase("DISPLAY");
        env.erase("WAYLAND_DISPLAY");
        env.erase("VIMARDA_HOME");
        env["QT_QPA_PLATFORM"] = "offscreen";
        // The caller's variables are applied last, so they override everything else.
        for (auto& [k, v] : variables)
            env[k] = v;
        std::vector<std::string> textes_env;
        for (auto& [k, v] : env)
            textes_env.push_back(k + "=" + v);

        // argv[0] is also the path posix_spawn runs; PATH is not searched.
        arguments.insert(arguments.begin(), executable_vimarda());
        std::vector<char*> argv, envp;
        // These pointers point into `arguments` and `textes_env`, which stay alive through the
        // spawn.
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : textes_env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string sortie = (m_journal.string() + ".out"), erreurs = (m_journal.string() + ".err");
        // Descriptors 1 and 2 are opened in the child and truncated on every run.
        posix_spawn_file_actions_addopen(&actions, 1, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Programme() {
        // Killed and then reaped, so no unfinished child outlives the object.
        if (m_pid > 0 && !m_fini) {
            kill(m_pid, SIGKILL);
            attendre();
        }
    }

    pid_t pid() const { return m_pid; }

    // Exit status, or 128 + signal.
    int attendre() {
        if (m_fini)
            return m_code;
        int statut = 0;
        // The wait is retried when a signal interrupts it.
        while (waitpid(m_pid, &statut, 0) < 0 && errno == EINTR) {
        }
        m_fini = true;
        // For example, a child killed by SIGKILL (9) gives 137.
        m_code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
        return m_code;
    }
    bool fini() {
        if (m_fini)
            return true;
        int statut = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs.
        if (waitpid(m_pid, &statut, WNOHANG) == m_pid) {
            m_fini = true;
            m_code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
        }
        return m_fini;
    }

    std::string sortie() const { return lire(m_journal.string() + ".out"); }
    std::string erreurs() const { return lire(m_journal.string() + ".err"); }

private:
    static std::string lire(const std::string& chemin) {
        std::ifstream in(chemin);
        std::ostringstream o;
        o << in.rdbuf();
        return o.str();
    }
    std::filesystem::path m_journal;
    pid_t m_pid = -1;
    bool m_fini = false;
    int m_code = -1;
};

// Polls `condition` until it holds or 60 s have gone; for another process to reach a
// state, not for time to pass.
inline bool attendre_que(const std::function<bool()>& condition) {
    // The steady clock is not moved by changes to the system time.
    auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < fin) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline, so a condition that comes true during the final sleep
    // still counts.
    return condition();
}

}  // namespace test
