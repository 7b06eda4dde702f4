// Handing ESC/POS bytes to a printer: a device file, a serial port, a network socket or
// the system's print queue, each with a time limit and a French reason on failure.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/config.h"
#include "core/escpos.h"
#include "core/ticket.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/lp.h>
#endif
#endif

namespace escpos {

namespace {

// Pairs a baud rate with its termios speed constant; on Windows only the rate exists.
struct Vitesse {
    std::int64_t bauds;
#if !defined(_WIN32)
    speed_t constante;
#endif
};
#if !defined(_WIN32)
// The only accepted rates. vitesse_valide and serie both search this table, so a new rate must be
// added here.
constexpr Vitesse VITESSES[] = {{1200, B1200},   {2400, B2400},    {4800, B4800},
                                {9600, B9600},   {19200, B19200},  {38400, B38400},
                                {57600, B57600}, {115200, B115200}};
#endif

}  // namespace

// Windows has no table and accepts no rate.
bool vitesse_valide(std::int64_t bauds) {
#if defined(_WIN32)
    (void)bauds;
    return false;
#else
    for (const Vitesse& v : VITESSES)
        if (v.bauds == bauds)
            return true;
    return false;
#endif
}

#if defined(_WIN32)

// Windows form: just the system message for the error number.
std::string raison_ouverture(int erreur, const std::string& chemin) {
    return "Impossible d'ouvrir " + chemin + " : " + std::strerror(erreur) + ".";
}

// Every send fails on Windows, with a message saying so.
Envoi envoyer(const std::string&, const Destination&) {
    return {false, "L'envoi direct à une imprimante ESC/POS n'est pas disponible sur ce système."};
}

#else

// Turns the errno left by a failed open into a French message with a remedy; unlisted codes fall
// back to strerror.
std::string raison_ouverture(int erreur, const std::string& chemin) {
    switch (erreur) {
        case ENOENT:
            return "Imprimante introuvable : " + chemin +
                   " n'existe pas. Vérifiez qu'elle est allumée et que son câble est branché.";
        case EACCES:
        case EPERM: {
            // The device's group is read from the file when possible; lp is used when stat fails
            // or the group has no entry.
            struct stat st {};
            std::string groupe = "lp";
            if (::stat(chemin.c_str(), &st) == 0)
                if (const group* g = ::getgrgid(st.st_gid))
                    groupe = g->gr_name;
            std::string utilisateur = "$USER";
            // The effective user, since that is whose rights open() checked; $USER stays in the
            // text if the lookup fails.
            if (const passwd* p = ::getpwuid(::geteuid()))
                utilisateur = p->pw_name;
            return "Accès refusé à " + chemin + " : l'utilisateur « " + utilisateur +
                   " » n'est pas dans le groupe « " + groupe +
                   " ». Pour l'y ajouter : sudo usermod -a -G " + groupe + " " + utilisateur +
                   ", puis fermez la session et rouvrez-la.";
        }
        case ENXIO:
        case ENODEV:
            return "L'imprimante de " + chemin + " ne répond pas : est-elle allumée ?";
        case EBUSY:
            return "L'imprimante de " + chemin + " est occupée par un autre programme.";
        default:
            return "Impossible d'ouvrir " + chemin + " : " + std::strerror(erreur) + ".";
    }
}

namespace {

using Horloge = std::chrono::steady_clock;

// Owns one file descriptor and closes it when leaving scope, so every early return below releases
// it. Copying is deleted so that no two owners close the same descriptor.
class Descripteur {
public:
    explicit Descripteur(int fd = -1) : m_fd(fd) {}
    ~Descripteur() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Milliseconds left before fin, never negative; past the deadline, poll gets 0 and returns at
// once.
int restant_ms(Horloge::time_point fin) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// A deadline that many seconds from now on the steady clock, which wall-clock changes do not move.
Horloge::time_point dans(double secondes) {
    return Horloge::now() + std::chrono::milliseconds(static_cast<std::int64_t>(secondes * 1000));
}

const std::string PAS_DE_PAPIER =
    "L'imprimante n'a plus de papier : remettez un rouleau, puis « Réessayer ».";

std::string sans_reponse(const std::string& qui) {
    // DELAI_S is shown truncated to whole seconds.
    return "L'imprimante " + qui + " ne répond pas (" + std::to_string(static_cast<int>(DELAI_S)) +
           " s) : vérifiez qu'elle est allumée et branchée.";
}

// Writes everything before the time is up; an empty result on success.
std::string ecrire_tout(int fd, const std::string& octets, const std::string& qui, bool socket) {
    // One deadline covers the whole buffer rather than each write, so a slow printer cannot
    // stretch the send.
    const auto fin = dans(DELAI_S);
    std::size_t fait = 0;
    while (fait < octets.size()) {
        pollfd p{fd, POLLOUT, 0};
        // Waits until the descriptor can take more. The descriptor is non-blocking, so the write
        // itself never hangs.
        const int n = ::poll(&p, 1, restant_ms(fin));
        // A signal interrupted poll; retry with the time left.
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return sans_reponse(qui);
        if (n < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return "La liaison avec l'imprimante " + qui + " a été coupée pendant l'envoi.";
        const ssize_t ecrit =
            socket ? ::send(fd, octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL)
                   : ::write(fd, octets.data() + fait, octets.size() - fait);
        if (ecrit < 0) {
            // Nothing was written this time, so poll again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            // ENOSPC from the device is reported as an empty roll.
            if (errno == ENOSPC)
                return PAS_DE_PAPIER;
            return "La liaison avec l'imprimante " + qui + " a été coupée pendant l'envoi (" +
                   std::strerror(errno) + ").";
        }
        // Partial writes advance the offset, and the loop sends the rest.
        fait += static_cast<std::size_t>(ecrit);
    }
    return "";
}

// Asks a printer that talks back for its paper sensor (DLE EOT 4); true when it answers
// that the roll is at its end. No answer in time says nothing: many never answer.
bool papier_epuise(int fd, bool socket) {
    const std::string demande = {0x10, 0x04, 0x04};
    // A short or failed write counts as no answer, not as an empty roll.
    if ((socket ? ::send(fd, demande.data(), demande.size(), MSG_NOSIGNAL)
                : ::write(fd, demande.data(), demande.size())) != 3)
        return false;
    pollfd p{fd, POLLIN, 0};
    // Waits DELAI_ETAT_S for a reply; silence or an error gives false, and printing goes on.
    if (::poll(&p, 1, static_cast<int>(DELAI_ETAT_S * 1000)) <= 0 || !(p.revents & POLLIN))
        return false;
    unsigned char etat = 0;
    if (::read(fd, &etat, 1) != 1)
        return false;
    // A status byte has bit 4 set and bit 7 clear; bits 5 and 6 say the roll is out.
    return (etat & 0x90) == 0x10 && (etat & 0x60) == 0x60;
}

Envoi fichier(const std::string& octets, const std::string& chemin) {
    // Opened write-only because this path reads no reply. O_NONBLOCK keeps the open and the writes
    // from hanging on a dead port.
    Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return {false, raison_ouverture(errno, chemin)};
#if defined(__linux__)
    // The USB printer port tells its paper state without a word sent.
    int etat = 0;
    if (::ioctl(fd.get(), LPGETSTATUS, &etat) == 0 && (etat & LP_POUTPA))
        return {false, PAS_DE_PAPIER};
#endif
    // An empty reason means success.
    std::string r = ecrire_tout(fd.get(), octets, "de " + chemin, false);
    return {r.empty(), r};
}

Envoi serie(const std::string& octets, const Destination& d) {
    if (!vitesse_valide(d.vitesse))
        return {false, "Vitesse du port série non prise en charge : " + std::to_string(d.vitesse) +
                           " bauds."};
    // Opened for reading and writing, since papier_epuise reads the status reply.
    Descripteur fd(::open(d.adresse.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return {false, raison_ouverture(errno, d.adresse)};
    termios t{};
    if (::tcgetattr(fd.get(), &t) != 0)
        return {false, d.adresse + " n'est pas un port série."};
    ::cfmakeraw(&t);
    // Raw mode passes every byte unchanged. CLOCAL ignores the modem lines and CREAD enables the
    // receiver for the reply.
    t.c_cflag |= CLOCAL | CREAD;
    // The rate was checked above, so exactly one entry matches.
    for (const Vitesse& v : VITESSES)
        if (v.bauds == d.vitesse) {
            ::cfsetispeed(&t, v.constante);
            ::cfsetospeed(&t, v.constante);
        }
    if (::tcsetattr(fd.get(), TCSANOW, &t) != 0)
        return {false, "Impossible de régler le port série " + d.adresse + " : " +
                           std::strerror(errno) + "."};
    // Asked after the port is set up, so the request goes out at the chosen speed.
    if (papier_epuise(fd.get(), false))
        return {false, PAS_DE_PAPIER};
    std::string r = ecrire_tout(fd.get(), octets, "de " + d.adresse, false);
    return {r.empty(), r};
}

Envoi reseau(const std::string& octets, const std::string& adresse) {
    // Without a port in the address, 9100 is used.
    std::string hote = adresse, port = "9100";
    // Exactly one colon means host:port. An IPv6 address has several colons, so without brackets
    // it is taken whole with port 9100.
    if (auto deux_points = adresse.rfind(':');
        deux_points != std::string::npos && adresse.find(':') == deux_points) {
        hote = adresse.substr(0, deux_points);
        port = adresse.substr(deux_points + 1);
    } else if (!adresse.empty() && adresse.front() == '[') {  // [IPv6]:port
        auto fin = adresse.find(']');
        hote = adresse.substr(1, fin == std::string::npos ? std::string::npos : fin - 1);
        if (fin != std::string::npos && fin + 1 < adresse.size() && adresse[fin + 1] == ':')
            port = adresse.substr(fin + 2);
    }
    // The port must be 1 to 5 digits.
    if (hote.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos ||
        port.size() > 5)
        return {false, "Adresse d'imprimante réseau invalide : « " + adresse +
                           " » (attendu : hôte ou hôte:port, par exemple 192.168.1.50:9100)."};
    addrinfo indices{};
    indices.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    // Resolves every stream address for the host; each one is tried in turn.
    if (::getaddrinfo(hote.c_str(), port.c_str(), &indices, &liste) != 0 || !liste)
        return {false, "Imprimante réseau introuvable : « " + hote + " » est inconnu."};
    const std::string qui = hote + ":" + port;
    // Reported if every address fails. It starts as the timeout message and is replaced when a
    // connection is refused.
    std::string raison = sans_reponse(qui);
    for (addrinfo* a = liste; a; a = a->ai_next) {
        Descripteur fd(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (fd.get() < 0)
            continue;
        // The socket is non-blocking, so connect usually returns EINPROGRESS and its completion is
        // awaited with poll.
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                raison = "L'imprimante " + qui +
                         " refuse la connexion : vérifiez son adresse et qu'elle est allumée.";
                continue;
            }
            pollfd p{fd.get(), POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(DELAI_S * 1000)) <= 0)
                continue;  // sans_reponse
            // SO_ERROR holds the outcome of the pending connect.
            int erreur = 0;
            socklen_t taille = sizeof erreur;
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &erreur, &taille);
            if (erreur != 0) {
                raison = "L'imprimante " + qui +
                         " refuse la connexion : vérifiez son adresse et qu'elle est allumée.";
                continue;
            }
        }
        ::freeaddrinfo(liste);
        // The list has just been freed; from here only fd is used, and it closes on return.
        if (papier_epuise(fd.get(), true))
            return {false, PAS_DE_PAPIER};
        // After the bytes go out, the write side is shut so the printer sees the end of the job
        // before the descriptor closes.
        std::string r = ecrire_tout(fd.get(), octets, qui, true);
        ::shutdown(fd.get(), SHUT_WR);
        return {r.empty(), r};
    }
    ::freeaddrinfo(liste);
    return {false, raison};
}

Envoi cups(const std::string& octets, const std::string& file) {
    // A queue's name is a word of its own: never an option for lp.
    if (file.empty() || file.front() == '-' || file.find_first_of(" \t\r\n/#") != std::string::npos)
        return {false, "Nom de file d'impression invalide : « " + file + " »."};
    // The file name combines the process id and a steady-clock count in the tickets directory, so
    // that two sends do not share a file.
    const auto chemin =
        config::TICKETS_DIR / ("escpos_" + std::to_string(::getpid()) + "_" +
                               std::to_string(Horloge::now().time_since_epoch().count()) + ".bin");
    {
        std::ofstream f(chemin, std::ios::binary);
        f << octets;
        // Flushing inside the block catches a full or unwritable disk before lp is run.
        if (!f.flush())
            return {false, "Impossible d'écrire le travail d'impression dans " +
                               chemin.parent_path().string() + "."};
    }
    std::string sortie;
    // -o raw asks CUPS to pass the bytes to the printer without filtering; the command is bounded
    // by DELAI_S.
    ticket::Lancement l =
        ticket::lancer_commande("lp", {"-d", file, "-o", "raw", chemin.string()}, &sortie, DELAI_S);
    std::error_code ec;
    // Removed whatever lp did; the error_code form does not throw.
    std::filesystem::remove(chemin, ec);
    if (l.reussi())
        return {true, ""};
    // A reason from lancer_commande is shown as it is; without one, the queue is said to have
    // refused the ticket.
    if (!l.raison.empty())
        return {false, "Imprimante injoignable : " + l.raison};
    return {false, "La file d'impression « " + file + " » a refusé le ticket."};
}

}  // namespace

Envoi envoyer(const std::string& octets, const Destination& d) {
    // Any std::exception from the helpers, such as a filesystem or allocation error, becomes a
    // failed Envoi instead of escaping.
    try {
        if (d.adresse.empty())
            return {false, "Aucune imprimante ESC/POS n'est indiquée dans les réglages du poste."};
        switch (d.sorte) {
            case Connexion::fichier:
                return fichier(octets, d.adresse);
            case Connexion::serie:
                return serie(octets, d);
            case Connexion::reseau:
                return reseau(octets, d.adresse);
            case Connexion::cups:
                return cups(octets, d.adresse);
        }
    } catch (const std::exception& e) {
        return {false, std::string("Impression impossible : ") + e.what()};
    }
    // Reached only for a sorte value outside the four cases.
    return {false, "Connexion d'imprimante inconnue."};
}

#endif

}  // namespace escpos
