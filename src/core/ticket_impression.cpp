// Handing documents to the system: print or open, never raising.
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "base/config.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "core/ticket.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Passed to posix_spawnp below so that each command runs with this process's environment.
extern char** environ;

namespace ticket {

namespace {
// Builds the lead-in that every failure message shares, so that each reason names its command, as
// in "La commande « lp »".
std::string cite(const std::string& programme) {
    return "La commande « " + programme + " »";
}

}  // namespace

// Runs programme with arguments and never throws. Its stdin and stderr go to /dev/null, and its
// stdout goes to a pipe collected into sortie when one is given, else to /dev/null. It then polls
// every 10 ms until the command exits or delai_s passes. The Lancement tells whether the command
// started, its exit code (-1 when there is none) and a reason. laisser chooses, on timeout,
// between killing the command and leaving it running.
Lancement lancer_commande(const std::string& programme, const std::vector<std::string>& arguments,
                          std::string* sortie, double delai_s, bool laisser) {
    // Both ends start at -1, so fermer and the catch block close only the ends that were really
    // opened.
    int tube[2] = {-1, -1};
    try {
        // argv[0] is the programme itself, followed by the arguments. args must outlive argv,
        // because argv points into args' own buffers through data().
        std::vector<std::string> args{programme};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        // O_CLOEXEC keeps the pipe's ends out of the child. The dup2 onto descriptor 1 makes a
        // copy without that flag, so the child holds only its stdout.
        if (sortie && ::pipe2(tube, O_CLOEXEC) != 0)
            return {false, -1, cite(programme) + " n'a pas pu être lancée."};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With stdin on /dev/null, a command that asks a question reads end of file instead of
        // waiting on a terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (sortie)
            posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int e = posix_spawnp(&pid, programme.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, or the read end would never reach end of file. The read
        // end is made non-blocking so that lire returns at once while the command is still
        // running.
        if (sortie) {
            ::close(tube[1]);
            tube[1] = -1;
            ::fcntl(tube[0], F_SETFL, O_NONBLOCK);
        }
        // Closes only the read end and marks it -1, so a second call does nothing and a later lire
        // reads nothing.
        auto fermer = [&] {
            if (tube[0] >= 0)
                ::close(tube[0]);
            tube[0] = -1;
        };
        // e is the error number posix_spawnp returns. ENOENT (not found on PATH) and EACCES get
        // their own wording, and demarre stays false. imprimer_avec_raison looks for the word
        // "introuvable" in this text.
        if (e != 0) {
            fermer();
            if (e == ENOENT)
                return {false, -1, cite(programme) + " est introuvable."};
            if (e == EACCES)
                return {false, -1, cite(programme) + " n'est pas exécutable."};
            return {
                false, -1,
                cite(programme) + " n'a pas pu être lancée (erreur " + std::to_string(e) + ")."};
        }
        // What the command writes is read as it comes: a full pipe would stop it.
        auto lire = [&] {
            char tampon[512];
            // Drains what is there now. The loop stops on 0 (end of file) or -1 (EAGAIN on an
            // empty non-blocking pipe), and it is skipped entirely when there is no pipe, so
            // sortie is never touched when null.
            for (ssize_t n; tube[0] >= 0 && (n = ::read(tube[0], tampon, sizeof tampon)) > 0;)
                sortie->append(tampon, static_cast<std::size_t>(n));
        };
        // The deadline comes from fractional seconds: delai_s 2.5 gives now plus 2.5 s on the
        // steady clock, which does not move with the wall clock.
        const auto limite = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(delai_s));
        int statut = 0;
        for (;;) {
            // With WNOHANG, waitpid returns 0 while the command runs and pid once it has ended.
            // EINTR simply goes round the loop again.
            const pid_t fini = ::waitpid(pid, &statut, WNOHANG);
            if (fini == pid)
                break;
            // The command did start (demarre true), but its end can no longer be known.
            if (fini < 0 && errno != EINTR) {
                fermer();
                return {true, -1, cite(programme) + " n'a pas pu être suivie."};
            }
            lire();
            if (std::chrono::steady_clock::now() >= limite) {
                fermer();
                // When left running, the detached thread waits for the command so it does not stay
                // a zombie. Otherwise SIGKILL is followed by a blocking waitpid that collects it.
                if (laisser) {
                    // Still open in the viewer: someone else waits for it to end.
                    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
                } else {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
                // hors_delai lets callers tell a timeout apart: printing reports that the service
                // does not answer, while opening counts it as success.
                Lancement l{true, -1, cite(programme) + " ne répond pas."};
                l.hors_delai = true;
                return l;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more read after exit takes whatever the command wrote last.
        lire();
        fermer();
        // A normal exit with 0 gives an empty reason, and any other code is quoted, as in "(code
        // 1)". An end by signal falls through to "interrompue" with code -1.
        if (WIFEXITED(statut)) {
            int code = WEXITSTATUS(statut);
            if (code == 0)
                return {true, 0, ""};
            return {true, code, cite(programme) + " a échoué (code " + std::to_string(code) + ")."};
        }
        return {true, -1, cite(programme) + " a été interrompue."};
    } catch (const std::exception&) {
        // Closes whichever pipe ends are still open before reporting a launch failure.
        for (int fd : tube)
            if (fd >= 0)
                ::close(fd);
        return {false, -1, cite(programme) + " n'a pas pu être lancée."};
    }
}

namespace {
// A relative path that begins with '-' would be read as an option by the command.
std::string argument_chemin(const std::string& chemin) {
    // rfind('-', 0) == 0 tests for a leading '-': "-t.pdf" becomes "./-t.pdf", while "/tmp/t.pdf"
    // and "t.pdf" pass unchanged.
    return chemin.rfind('-', 0) == 0 ? "./" + chemin : chemin;
}
}  // namespace

constexpr const char* IMPRIMER = "lp";
constexpr const char* OUVRIR = "xdg-open";

bool imprimer_fichier(const std::string& chemin) {
    // Uses the default delay, no output capture and a kill on timeout; only reussi() is kept.
    return lancer_commande(IMPRIMER, {argument_chemin(chemin)}).reussi();
}

Lancement ouvrir_fichier_avec_raison(const std::string& chemin) {
    // laisser is true: a viewer still open after DELAI_COMMANDE_S is left running rather than
    // killed.
    return lancer_commande(OUVRIR, {argument_chemin(chemin)}, nullptr, DELAI_COMMANDE_S, true);
}

namespace {

// The job named by lp's "request id is PDF-12 (1 file(s))", or nothing.
std::string tache_de(const std::string& sortie_lp) {
    // For "request id is PDF-12 (1 file(s))", the job starts just after the marker and ends at the
    // first space or newline, giving "PDF-12". Without the marker the result is empty.
    const std::string repere = "request id is ";
    const auto debut = sortie_lp.find(repere);
    if (debut == std::string::npos)
        return "";
    const auto de = debut + repere.size();
    const auto fin = sortie_lp.find_first_of(" \n", de);
    return sortie_lp.substr(de, fin == std::string::npos ? std::string::npos : fin - de);
}

// Whether the job still waits in the queue after DELAI_FILE_S: a printer switched off or
// unplugged takes the job and never prints it. Without lpstat nothing can be told.
bool toujours_en_file(const std::string& tache) {
    // Polls lpstat -o every 250 ms. It returns false as soon as the job is no longer listed or
    // lpstat fails, and true if the job is still listed once DELAI_FILE_S has passed.
    const auto limite = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(DELAI_FILE_S));
    for (;;) {
        std::string liste;
        if (!lancer_commande("lpstat", {"-o"}, &liste).reussi())
            return false;
        bool present = false;
        // A match counts only as a whole token at the start of a line followed by a space. That
        // way "PDF-1" is not found in a line "PDF-12 ...", and the loop keeps stepping through the
        // occurrences until one qualifies.
        for (std::size_t i = liste.find(tache); i != std::string::npos && !present;
             i = liste.find(tache, i + 1)) {
            const std::size_t fin = i + tache.size();
            present =
                (i == 0 || liste[i - 1] == '\n') && (fin == liste.size() || liste[fin] == ' ');
        }
        if (!present)
            return false;
        if (std::chrono::steady_clock::now() >= limite)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// "exports/tickets" for a folder inside the home, else the whole path.
std::string dossier_affiche(const std::string& chemin) {
    // The file's folder is made relative to config::APP_HOME. On an error, an empty result or a
    // result starting with "..", the full folder path is shown instead.
    const std::filesystem::path dossier = std::filesystem::path(chemin).parent_path();
    std::error_code ec;
    const auto relatif = std::filesystem::relative(dossier, config::APP_HOME, ec);
    if (ec || relatif.empty() || relatif.string().rfind("..", 0) == 0)
        return dossier.string();
    return relatif.generic_string();
}

}  // namespace

// The checks run in order. Not started because the command was not found means no print service. A
// timeout means the service does not answer. Any other failure means no default printer accepted
// the job. Even an accepted job is then checked in the queue.
Lancement imprimer_avec_raison(const std::string& chemin) {
    std::string sortie;
    Lancement l = lancer_commande(IMPRIMER, {argument_chemin(chemin)}, &sortie);
    const std::string injoignable = "Imprimante injoignable : ";
    if (!l.demarre && l.code_sortie == -1 && l.raison.find("introuvable") != std::string::npos) {
        l.raison = injoignable + "aucun service d'impression n'est installé.";
        return l;
    }
    if (l.hors_delai) {
        l.raison = injoignable + "le service d'impression ne répond pas.";
        return l;
    }
    if (!l.reussi()) {
        l.raison = injoignable + "aucune imprimante par défaut n'a accepté le document.";
        return l;
    }
    const std::string tache = tache_de(sortie);
    if (!tache.empty() && toujours_en_file(tache)) {
        // A job still waiting after DELAI_FILE_S changes the exit code from 0 to -1, so the print
        // no longer reports success to the caller even though lp accepted it.
        l.code_sortie = -1;
        l.raison = injoignable + "l'imprimante ne répond pas, le document attend dans la file (" +
                   tache + ").";
    }
    return l;
}

Lancement ouvrir_avec_raison(const std::string& chemin, const std::string& quoi) {
    Lancement l = ouvrir_fichier_avec_raison(chemin);
    // A timeout is success here: the viewer was launched and is only still open.
    if (l.hors_delai) {
        // The viewer is open and keeps its opener waiting: the document is on screen.
        l.code_sortie = 0;
        l.raison.clear();
        return l;
    }
    if (l.reussi())
        return l;
    // quoi names the document, so with "le ticket" the message reads "le ticket est enregistré
    // dans exports/tickets.".
    const std::string ou = quoi + " est enregistré dans " + dossier_affiche(chemin) + ".";
    // xdg-open says 3 when no application is set for the file's type.
    if (!l.demarre || l.code_sortie == 3)
        l.raison = "Aucune visionneuse de PDF n'est installée : " + ou;
    else
        l.raison = "La visionneuse n'a pas pu ouvrir le fichier : " + ou;
    return l;
}

// Discards the result; callers that need the reason use ouvrir_fichier_avec_raison.
void ouvrir_fichier(const std::string& chemin) {
    ouvrir_fichier_avec_raison(chemin);
}

// generer_ticket's exceptions pass through to the caller. A failed print falls back to opening the
// file, and the path is returned in either case.
std::string generer_et_imprimer(std::int64_t sale_id, bool imprimer, bool duplicata) {
    std::string chemin = generer_ticket(sale_id, duplicata);
    if (imprimer && !imprimer_fichier(chemin))
        ouvrir_fichier(chemin);
    return chemin;
}

// Tries printing first and opens the file only if printing failed. The reason keeps why printing
// failed even when the file did open, and adds the opening's own reason only when that failed too.
Sortie imprimer_document(const std::string& chemin, const std::string& quoi) {
    Sortie s;
    s.chemin = chemin;
    const Lancement impression = imprimer_avec_raison(chemin);
    s.imprime = impression.reussi();
    if (s.imprime)
        return s;
    const Lancement ouverture = ouvrir_avec_raison(chemin, quoi);
    s.ouvert = ouverture.reussi();
    s.raison = impression.raison;
    if (!s.ouvert)
        s.raison += " " + ouverture.raison;
    return s;
}

// Returns nothing when the document was printed or opened, else the reason. An exception thrown by
// imprimer, such as one from generating the document, becomes its message.
std::optional<std::string> echec_impression(const std::function<Sortie()>& imprimer) {
    try {
        const Sortie s = imprimer();
        if (s.imprime || s.ouvert)
            return std::nullopt;
        return s.raison;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

Sortie imprimer_ticket(std::int64_t sale_id, bool duplicata) {
    const std::string chemin = generer_ticket(sale_id, duplicata);
    // The drawer opens with the first receipt of a sale paid at least partly in cash; a
    // copy never opens it.
    bool especes = false;
    // A copy never checks the payments, so especes stays false for it; otherwise any payment in
    // ESPECES mode sets it.
    if (!duplicata)
        for (const paiements::Paiement& p : paiements::paiements_vente(sale_id).paiements)
            especes = especes || p.mode == paiements::ESPECES;
    // The lambda lays out the sale for whatever printer settings escpos::imprimer passes it; it
    // captures sale_id and duplicata by reference, which stay alive for this call.
    return escpos::imprimer(
        chemin,
        [&](const escpos::Reglages& r) { return escpos::ticket_vente(sale_id, r, duplicata); },
        "le ticket", especes);
}

}  // namespace ticket
