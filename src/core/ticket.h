#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The receipt of a sale, and handing documents to the system's printer or viewer.
namespace ticket {

// TICKETS_DIR/ticket_{id}.pdf: one page as wide as the roll and as tall as its content,
// in Courier on a grid of whole characters. Throws ErreurMetier("Vente introuvable.")
// before writing anything when no sale has the id; write failures reach the caller. A
// reprint carries "DUPLICATA" on its own centred line under the shop's header.
std::string generer_ticket(std::int64_t sale_id, bool duplicata = false);

// The outcome of starting a system command and waiting for it.
struct Lancement {
    bool demarre = false;  // the command could be started at all
    int code_sortie = -1;  // its exit status; -1 when not started or killed
    std::string raison;    // why it failed, in French; empty on success
    bool reussi() const { return demarre && code_sortie == 0; }
};

// Starts `programme` (looked up on PATH) with the arguments, each passed as it is (no
// shell), its standard streams on /dev/null, and waits for it. Never throws.
Lancement lancer_commande(const std::string& programme, const std::vector<std::string>& arguments);

// Sends the file to the default printer (lp; lpr on macOS; the shell's "print" action
// on Windows). Yes when handed over. Never throws.
bool imprimer_fichier(const std::string& chemin);
// Opens the file with its default application (xdg-open; open; the shell). Never throws,
// shows nothing.
void ouvrir_fichier(const std::string& chemin);
// The same, telling whether and why opening failed, for screens that show it.
Lancement ouvrir_fichier_avec_raison(const std::string& chemin);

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
// of the name padded with spaces, one space, then "{qte}x {subtotal}" against the right
// edge; the rest of the name wraps beneath. When the right part leaves no room for a
// name, the name comes first and the right part on a line of its own.
std::vector<std::string> ligne_article(const std::string& nom, std::int64_t qte, double total,
                                       std::int64_t largeur_car);

// The receipt's grid for a roll width, in points.
struct Geometrie {
    double largeur = 0, marge = 0, taille = 0, chasse = 0, interligne = 0;
    std::int64_t caracteres = 0;  // per line
};
Geometrie geometrie(double largeur_mm);

}  // namespace detail

}  // namespace ticket
