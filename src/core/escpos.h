#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/ticket.h"

namespace ticket {
class Rouleau;
}

// Receipts as the byte commands small thermal printers understand themselves, so that
// they print without a system driver: the same roll layout as the PDF, drawn by the
// printer's own fonts.
namespace escpos {

// The character table the printer is switched to; both hold the French accents, CP858
// has the euro sign where CP850 has a dotless i.
enum class PageCode { cp858, cp850 };

struct Reglages {
    std::int64_t largeur_mm = 80;  // 58 or 80
    PageCode page = PageCode::cp858;
    bool qr_natif = true;  // the printer's QR command, else the QR sent as a picture
    bool coupe = true;     // cut the paper at the end
};

// Characters per line of the printer's standard font: 32 on a 58 mm roll, 48 on 80 mm.
std::int64_t caracteres(std::int64_t largeur_mm);
// Dots per line: 384 on 58 mm, 576 on 80 mm.
std::int64_t points(std::int64_t largeur_mm);

// A UTF-8 text in the code page: what it lacks is replaced by the nearest plain
// characters ("—" by "-", "’" by "'", "œ" by "oe", "ő" by "o"), or "?" when there is none;
// control characters are dropped.
std::string encoder_texte(std::string_view utf8, PageCode page);

// The whole print job for a laid-out roll: reset, code page, the lines with their bold and
// centring, the QR codes, then the paper fed past the tear bar and cut when asked.
std::string encoder(const ticket::Rouleau& rouleau, const Reglages& reglages);

// The documents laid out at the printer's width; each throws as its PDF counterpart.
std::string ticket_vente(std::int64_t sale_id, const Reglages& reglages, bool duplicata = false);
std::string ticket_retour(std::int64_t return_id, const Reglages& reglages);
std::string ticket_cloture(std::int64_t session_id, const Reglages& reglages);
std::string recu_reglement(std::int64_t ecriture_id, const Reglages& reglages);
// Where the bytes go.
enum class Connexion {
    fichier,  // a device file such as /dev/usb/lp0
    serie,    // a serial port, at `vitesse` bauds
    reseau,   // a printer listening on host:port (9100 when not given)
    cups,     // a queue of the system's print service, in raw mode
};
struct Destination {
    Connexion sorte = Connexion::fichier;
    std::string adresse;  // the device's path, host:port, or the queue's name
    std::int64_t vitesse = 9600;
};

// Seconds a printer may take to accept the connection or the bytes, and to answer its
// paper status. Tests lower them.
inline double DELAI_S = 5;
inline double DELAI_ETAT_S = 1;

struct Envoi {
    bool reussi = false;
    std::string raison;  // why not, in French, with what to do about it
};

// Sends the bytes whole, or says why not. Before them, a printer that can answer is asked
// for its paper (a serial or network one by its real-time status request, a USB device
// file by the port's status); one that says it has none gets nothing. Never throws.
// Blocks up to a few seconds: screens call it off the window's thread.
Envoi envoyer(const std::string& octets, const Destination& destination);

// The sentence for a device that cannot be opened (errno `erreur`): missing, or not
// writable by this user, naming the group to join and the command that does it.
std::string raison_ouverture(int erreur, const std::string& chemin);

// The speeds a serial port can be set to.
bool vitesse_valide(std::int64_t bauds);

// A short page with the shop's head, the French accents, bold, centring and a QR code.
std::string page_de_test(const Reglages& reglages);

// The cash drawer wired to the printer, opened by a pulse on one of its two pins.
struct Tiroir {
    bool actif = false;       // opened with the receipts of cash taken or given back
    std::int64_t broche = 2;  // 2 or 5
    std::int64_t impulsion_ms = 100, pause_ms = 500;
    // Cashiers may open it alone at the till too; administrators always may.
    bool caissiers = false;
};
// ESC p: the pulse, its times in the command's 2 ms steps (at most 510 ms each).
std::string impulsion_tiroir(const Tiroir& tiroir);

// This PC's printer when it is spoken to directly.
struct Imprimante {
    Reglages reglages;
    Destination destination;
    Tiroir tiroir;
};

// The printer set in the poste.conf `fichier` (key "imprimante" = "escpos", with the
// "imprimante_…" keys); none when it says "pdf" or nothing: the system's printer gets the
// PDF. Unreadable values fall back to the defaults (USB, 9600 bauds, 80 mm, CP858, QR by
// command, cut).
std::optional<Imprimante> imprimante_du_poste(const std::filesystem::path& fichier);
// ErreurMetier with a French sentence for a missing address, an unknown speed or width.
void verifier(const Imprimante& imprimante);
// Writes it (none: back to the PDF), after checking it; fichier::ErreurEcriture when the
// file cannot be written.
void enregistrer_imprimante(const std::filesystem::path& fichier,
                            const std::optional<Imprimante>& imprimante);

// Prints a roll document: to this PC's ESC/POS printer when its poste.conf names one, the
// PDF at `chemin` staying as the record (`octets` lays the document out for it); else the
// PDF as ticket::imprimer_document does. Failing the printer, the reason says why and
// nothing is opened: the caller offers to try again. With `tiroir`, the drawer's pulse
// goes first when the drawer is set to open. Never throws for printing.
ticket::Sortie imprimer(const std::string& chemin,
                        const std::function<std::string(const Reglages&)>& octets,
                        const std::string& quoi = "le ticket", bool tiroir = false);

// Opens this PC's drawer alone (cash put in or taken out): none when its poste.conf sets
// no ESC/POS printer with a drawer, else how the pulse went. Never throws.
std::optional<Envoi> ouvrir_tiroir();

}  // namespace escpos
