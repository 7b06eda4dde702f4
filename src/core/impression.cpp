// Handing documents to the system: print or open, never raising.
#include <cerrno>
#include <exception>

#include "core/ticket.h"

#if defined(_WIN32)
#include <shellapi.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// posix_spawnp gets this environment, so the child inherits the application's variables.
extern char** environ;
#endif

namespace ticket {

namespace {
std::string cite(const std::string& programme) {
    return "La commande « " + programme + " »";
}

}  // namespace

#if defined(_WIN32)

// On Windows no command can be run, and the result always reports a failure to start.
Lancement lancer_commande(const std::string& programme, const std::vector<std::string>&) {
    return {false, -1, cite(programme) + " n'est pas disponible sur ce système."};
}

namespace {
Lancement shell(const wchar_t* action, const std::string& chemin) {
    // With a length of -1 the first call returns the needed size including the terminator, and 0
    // on failure, in which case a one-character buffer is used.
    int n = MultiByteToWideChar(CP_UTF8, 0, chemin.c_str(), -1, nullptr, 0);
    std::wstring large(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, chemin.c_str(), -1, large.data(), n);
    auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, action, large.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW signals success with a value above 32; any smaller value is reported as an
    // error code.
    if (r > 32)
        return {true, 0, ""};
    return {false, -1,
            "Aucune application ne prend en charge ce fichier (code " + std::to_string(r) + ")."};
}
}  // namespace

bool imprimer_fichier(const std::string& chemin) {
    return shell(L"print", chemin).reussi();
}
Lancement ouvrir_fichier_avec_raison(const std::string& chemin) {
    // A null verb asks the shell for the file's default action.
    return shell(nullptr, chemin);
}

#else

Lancement lancer_commande(const std::string& programme, const std::vector<std::string>& arguments) {
    try {
        // argv[0] is the program name. argv points into args, which must outlive the spawn, and
        // the list ends with a null pointer.
        std::vector<std::string> args{programme};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input, output and error all go to /dev/null, so the command neither writes to
        // the application's terminal nor waits on its input.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawnp searches PATH and returns an error number rather than setting errno.
        int e = posix_spawnp(&pid, programme.c_str(), &actions, nullptr, argv.data(), environ);
        // The file actions are destroyed whether or not the spawn succeeded.
        posix_spawn_file_actions_destroy(&actions);
        if (e != 0) {
            if (e == ENOENT)
                return {false, -1, cite(programme) + " est introuvable."};
            if (e == EACCES)
                return {false, -1, cite(programme) + " n'est pas exécutable."};
            return {
                false, -1,
                cite(programme) + " n'a pas pu être lancée (erreur " + std::to_string(e) + ")."};
        }
        int statut = 0;
        // The wait is retried when a signal interrupts it. Any other wait error reports the
        // command as started, with its outcome unknown.
        while (::waitpid(pid, &statut, 0) < 0) {
            if (errno != EINTR)
                return {true, -1, cite(programme) + " n'a pas pu être suivie."};
        }
        if (WIFEXITED(statut)) {
            int code = WEXITSTATUS(statut);
            if (code == 0)
                return {true, 0, ""};
            return {true, code, cite(programme) + " a échoué (code " + std::to_string(code) + ")."};
        }
        // Reached when the child did not exit normally, for instance when it was stopped by a
        // signal.
        return {true, -1, cite(programme) + " a été interrompue."};
    } catch (const std::exception&) {
        return {false, -1, cite(programme) + " n'a pas pu être lancée."};
    }
}

namespace {
// A relative path that begins with '-' would be read as an option by the command.
std::string argument_chemin(const std::string& chemin) {
    // Worked example: "-x.pdf" becomes "./-x.pdf", while an absolute path starting with '/' is
    // passed unchanged.
    return chemin.rfind('-', 0) == 0 ? "./" + chemin : chemin;
}
}  // namespace

#if defined(__APPLE__)
// macOS uses lpr and open; other systems use lp and xdg-open.
constexpr const char* IMPRIMER = "lpr";
constexpr const char* OUVRIR = "open";
#else
constexpr const char* IMPRIMER = "lp";
constexpr const char* OUVRIR = "xdg-open";
#endif

bool imprimer_fichier(const std::string& chemin) {
    return lancer_commande(IMPRIMER, {argument_chemin(chemin)}).reussi();
}

Lancement ouvrir_fichier_avec_raison(const std::string& chemin) {
    return lancer_commande(OUVRIR, {argument_chemin(chemin)});
}

#endif

void ouvrir_fichier(const std::string& chemin) {
    // The reason for a failure is discarded.
    ouvrir_fichier_avec_raison(chemin);
}

std::string generer_et_imprimer(std::int64_t sale_id, bool imprimer, bool duplicata) {
    std::string chemin = generer_ticket(sale_id, duplicata);
    // When printing fails, the file is opened instead; the outcome of opening is ignored, and the
    // path is returned either way.
    if (imprimer && !imprimer_fichier(chemin))
        ouvrir_fichier(chemin);
    return chemin;
}

Sortie imprimer_ticket(std::int64_t sale_id, bool duplicata) {
    Sortie s;
    s.chemin = generer_ticket(sale_id, duplicata);
    // After a successful print, the file is not opened.
    s.imprime = imprimer_fichier(s.chemin);
    if (s.imprime)
        return s;
    Lancement l = ouvrir_fichier_avec_raison(s.chemin);
    s.ouvert = l.reussi();
    if (!s.ouvert)
        s.raison = l.raison.empty() ? "impression et ouverture impossibles" : l.raison;
    return s;
}

}  // namespace ticket
