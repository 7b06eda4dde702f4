#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pdf/canevas.h"

// A flowing A4 document: paragraphs, spacers and styled tables laid out from the top of
// the first page down, a new page starting wherever the next piece no longer fits.
namespace pdf {

struct Couleur {
    double r = 0, g = 0, b = 0;  // 0 to 1
    static constexpr Couleur hex(std::uint32_t rvb) {
        return {((rvb >> 16) & 0xFF) / 255.0, ((rvb >> 8) & 0xFF) / 255.0, (rvb & 0xFF) / 255.0};
    }
    bool operator==(const Couleur&) const = default;
};

// The named colours documents use.
namespace couleurs {
inline constexpr Couleur noir = Couleur::hex(0x000000);
inline constexpr Couleur blanc = Couleur::hex(0xFFFFFF);
inline constexpr Couleur gris = Couleur::hex(0x808080);        // grey
inline constexpr Couleur gris_clair = Couleur::hex(0xD3D3D3);  // lightgrey
inline constexpr Couleur blanc_fume = Couleur::hex(0xF5F5F5);  // whitesmoke
}  // namespace couleurs

enum class Alignement { gauche, centre, droite };

// ---------------------------------------------------------------------------------------
// Paragraphs

// The three base styles. Their fonts, sizes, line spacing, alignment and spaces before
// and after are the document's; a paragraph may override size, alignment and the space
// before.
enum class StyleBase { titre, titre2, corps };

struct StyleTexte {
    StyleBase base = StyleBase::corps;
    std::optional<double> taille;  // points; the line spacing follows it
    std::optional<Alignement> alignement;
    std::optional<double> espace_avant;  // points, dropped at the top of a page
};

// A run of text in one face. "\n" in the text breaks the line.
struct Segment {
    std::string texte;
    bool gras = false;
    bool italique = false;
};

// Text wrapped at spaces to the width between the margins. The runs are plain text: no
// character in them is read as markup.
struct Paragraphe {
    std::vector<Segment> segments;
    StyleTexte style;
};

// Vertical space, dropped at the top of a page.
struct Espace {
    double hauteur = 0;
};

// ---------------------------------------------------------------------------------------
// Tables

// Cells from (colonne0, ligne0) to (colonne1, ligne1), inclusive; a negative index counts
// from the end (-1: the last column or row).
struct Plage {
    int colonne0 = 0, ligne0 = 0, colonne1 = -1, ligne1 = -1;
};

// One style command over a range of cells. Later commands win over earlier ones.
struct CommandeStyle {
    enum class Sorte {
        fond,            // background colour
        couleur_texte,   // text colour
        police,          // standard font name ("Helvetica-Bold"...)
        taille,          // font size, points
        cadre,           // outer box of the range: line width and colour
        grille,          // lines between the range's cells: width and colour
        alignement,      // horizontal alignment
        fonds_alternes,  // row backgrounds cycling through the colours, from the first row
        marge_haut,      // padding above the text, points
        marge_bas,       // padding below the text, points
    };
    Sorte sorte = Sorte::fond;
    Plage plage;
    Couleur couleur;
    std::vector<Couleur> couleurs;
    double valeur = 0;
    std::string police;
    Alignement alignement = Alignement::gauche;

    static CommandeStyle fond(Plage p, Couleur c);
    static CommandeStyle couleur_texte(Plage p, Couleur c);
    static CommandeStyle police_de(Plage p, std::string nom);
    static CommandeStyle taille(Plage p, double points);
    static CommandeStyle cadre(Plage p, double largeur, Couleur c);
    static CommandeStyle grille(Plage p, double largeur, Couleur c);
    static CommandeStyle aligner(Plage p, Alignement a);
    static CommandeStyle fonds_alternes(Plage p, std::vector<Couleur> cs);
    static CommandeStyle marge_haut(Plage p, double points);
    static CommandeStyle marge_bas(Plage p, double points);
};

enum class Placement { defaut, gauche };  // default: centred between the margins

// Rows of text cells ("\n" breaks a cell's line; a text too wide for its column wraps).
// Cells default to Helvetica 10 pt black, left-aligned, 3 pt padding above and below,
// 6 pt at the sides, centred vertically in their row. A row never splits across pages;
// the first `lignes_entete` rows are drawn again at the top of every page the table
// continues on.
struct Tableau {
    std::vector<std::vector<std::string>> lignes;
    std::vector<double> largeurs;  // points per column; empty: from the contents
    Placement placement = Placement::defaut;
    int lignes_entete = 0;
    std::vector<CommandeStyle> styles;
};

using Element = std::variant<Paragraphe, Espace, Tableau>;

struct Marges {
    double haut = 0, bas = 0, gauche = 0, droite = 0;  // points
};

class Document {
public:
    // An A4 portrait document to be written at `chemin`.
    Document(std::filesystem::path chemin, Marges marges);

    // Built in place: a temporary variant moved in makes GCC see the other alternatives'
    // storage as read uninitialised.
    template <class T>
    void ajouter(T&& e) {
        m_elements.emplace_back(std::forward<T>(e));
    }
    const std::vector<Element>& elements() const { return m_elements; }

    // Lays every element out on as many pages as needed and writes the file (replacing
    // it); returns its path. Throws ErreurPdf or ErreurEcriture.
    std::string construire();

private:
    std::filesystem::path m_chemin;
    Marges m_marges;
    std::vector<Element> m_elements;
};

}  // namespace pdf
