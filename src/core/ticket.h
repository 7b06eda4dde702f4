#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The receipt of a sale, and handing documents to the system's printer or viewer.
namespace ticket {

// TICKETS_DIR/ticket_{id}.pdf: one page as wide as the roll and as tall as its content,
// in Courier on a grid of whole characters. Throws ErreurMetier("Vente introuvable.")
// before writing anything when no sale has the id; write failures reach the caller. A
// reprint carries "DUPLICATA" on its own centred line under the shop's header and goes to
// ticket_{id}_duplicata.pdf: the original's file is never written again.
std::string generer_ticket(std::int64_t sale_id, bool duplicata = false);

// The outcome of starting a system command and waiting for it.
struct Lancement {
    bool demarre = false;     // the command could be started at all
    int code_sortie = -1;     // its exit status; -1 when not started or killed
    std::string raison;       // why it failed, in French; empty on success
    bool hors_delai = false;  // still running when the time allowed was up
    bool reussi() const { return demarre && code_sortie == 0; }
};

// Seconds a printing or opening command may run before it is given up, and seconds a
// print job may stay in the queue before the printer is said not to answer. Tests lower
// them.
inline double DELAI_COMMANDE_S = 20;
inline double DELAI_FILE_S = 8;

// Starts `programme` (looked up on PATH) with the arguments, each passed as it is (no
// shell), its input and error output on /dev/null, and waits for it, at most `delai_s`
// seconds: then it is killed, or left to run on its own when `laisser` (a viewer that
// stays open). Its output goes to `sortie` when given, else to /dev/null. Never throws.
// Blocks: screens call it off the window's thread.
Lancement lancer_commande(const std::string& programme, const std::vector<std::string>& arguments,
                          std::string* sortie = nullptr, double delai_s = DELAI_COMMANDE_S,
                          bool laisser = false);

// Sends the file to the default printer (lp; lpr on macOS; the shell's "print" action
// on Windows). Yes when handed over. Never throws.
bool imprimer_fichier(const std::string& chemin);
// Opens the file with its default application (xdg-open; open; the shell). Never throws,
// shows nothing.
void ouvrir_fichier(const std::string& chemin);
// The same, telling whether and why opening failed, for screens that show it.
Lancement ouvrir_fichier_avec_raison(const std::string& chemin);

// Every way of handing a document to the system goes through the three functions below
// and lancer_commande: a fake `lp`, `lpstat` or `xdg-open` first on PATH stands in for the
// system's. Each blocks until the command answers or its time is up.

// Prints the file and waits for the job to leave the queue (DELAI_FILE_S at most). On
// failure the reason reads "Imprimante injoignable : …".
Lancement imprimer_avec_raison(const std::string& chemin);
// Opens the file in its viewer; on failure the reason says where the file stays, naming it
// by `quoi` ("le ticket": "Aucune visionneuse de PDF n'est installée : le ticket est
// enregistré dans exports/tickets.").
Lancement ouvrir_avec_raison(const std::string& chemin, const std::string& quoi);

// Makes the receipt, then prints it, or opens it when printing fails. Returns its path;
// the errors of generer_ticket reach the caller.
std::string generer_et_imprimer(std::int64_t sale_id, bool imprimer = true, bool duplicata = false);

// The same, telling whether the receipt reached the printer or, failing that, a viewer,
// and why not. Never throws for printing; the errors of generer_ticket reach the caller.
struct Sortie {
    std::string chemin;
    bool imprime = false;  // printed
    bool ouvert = false;   // or at least opened
    std::string raison;    // why neither, in French
};
Sortie imprimer_ticket(std::int64_t sale_id, bool duplicata = false);
// Runs `imprimer` and says why nothing reached the printer nor a viewer (the reason, or the
// error that stopped the document being made); nothing when it did. Never throws.
std::optional<std::string> echec_impression(const std::function<Sortie()>& imprimer);
// The same for a document already written: printed, or opened when printing fails; the
// reason joins both failures' sentences.
Sortie imprimer_document(const std::string& chemin, const std::string& quoi = "le document");

namespace detail {

// A stored timestamp as dd/mm/YYYY HH:MM; unreadable text unchanged, none empty.
std::string date_fr(const std::optional<std::string>& iso);

// A text on lines of at most `largeur` characters (code points), broken at spaces; a
// word longer than a line is cut across lines. The first line may be narrower
// (`premiere`, when not negative). A text that fits is one line, kept as it is; an empty
// one is one empty line.
std::vector<std::string> couper(const std::string& texte, std::int64_t largeur,
                                std::int64_t premiere = -1);

// The lines of one article, each at most largeur_car characters: the first is the start
// of the name padded with spaces, one space, then the line's total against the right edge;
// the rest of the name wraps beneath; then, for more than one unit, "  {qte} x {unit
// price}". When the total leaves no room for a name, the name comes first and the total on
// a line of its own.
std::vector<std::string> ligne_article(const std::string& nom, std::int64_t qte, double total,
                                       std::int64_t largeur_car);

// The receipt's grid for a roll width, in points.
struct Geometrie {
    double largeur = 0, marge = 0, taille = 0, chasse = 0, interligne = 0;
    std::int64_t caracteres = 0;  // per line
};
Geometrie geometrie(double largeur_mm);

}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::date_fr;
using detail::geometrie;
using detail::ligne_article;

}  // namespace ticket
