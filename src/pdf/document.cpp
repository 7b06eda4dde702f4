/*
 * Turns the document's elements into PDF pages. Mise walks the elements in order, lowering m_y as
 * space is used and starting a page whenever the next line, row or kept-together block would cross
 * the bottom margin. Paragraph text and table cells both go through Coupeur, which wraps
 * font-tagged runs into lines of measured pieces. poser resolves a table's style commands, column
 * widths and row heights into a TableauPose before anything is drawn, and Dessin issues the fill,
 * stroke and text calls on the current Canevas page.
 */
#include "pdf/document.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace pdf {

namespace {
// Shared start of every factory below: sets kind and range and leaves the other fields at their
// defaults, so each factory fills only what its kind reads.
CommandeStyle commande(CommandeStyle::Sorte sorte, Plage p) {
    CommandeStyle s;
    s.sorte = sorte;
    s.plage = p;
    return s;
}
}  // namespace

CommandeStyle CommandeStyle::fond(Plage p, Couleur c) {
    CommandeStyle s = commande(Sorte::fond, p);
    s.couleur = c;
    return s;
}
CommandeStyle CommandeStyle::couleur_texte(Plage p, Couleur c) {
    CommandeStyle s = commande(Sorte::couleur_texte, p);
    s.couleur = c;
    return s;
}
CommandeStyle CommandeStyle::police_de(Plage p, std::string nom) {
    CommandeStyle s = commande(Sorte::police, p);
    s.police = std::move(nom);
    return s;
}
CommandeStyle CommandeStyle::taille(Plage p, double points) {
    CommandeStyle s = commande(Sorte::taille, p);
    s.valeur = points;
    return s;
}
CommandeStyle CommandeStyle::cadre(Plage p, double largeur, Couleur c) {
    CommandeStyle s = commande(Sorte::cadre, p);
    s.valeur = largeur;
    s.couleur = c;
    return s;
}
CommandeStyle CommandeStyle::grille(Plage p, double largeur, Couleur c) {
    CommandeStyle s = commande(Sorte::grille, p);
    s.valeur = largeur;
    s.couleur = c;
    return s;
}
CommandeStyle CommandeStyle::aligner(Plage p, Alignement a) {
    CommandeStyle s = commande(Sorte::alignement, p);
    s.alignement = a;
    return s;
}
CommandeStyle CommandeStyle::fonds_alternes(Plage p, std::vector<Couleur> cs) {
    CommandeStyle s = commande(Sorte::fonds_alternes, p);
    s.couleurs = std::move(cs);
    return s;
}
CommandeStyle CommandeStyle::marge_haut(Plage p, double points) {
    CommandeStyle s = commande(Sorte::marge_haut, p);
    s.valeur = points;
    return s;
}
CommandeStyle CommandeStyle::marge_bas(Plage p, double points) {
    CommandeStyle s = commande(Sorte::marge_bas, p);
    s.valeur = points;
    return s;
}

Document::Document(std::filesystem::path chemin, Marges marges)
    : m_chemin(std::move(chemin)), m_marges(marges) {}

namespace {

// Line spacing as a share of the font size, and where the baseline sits in a line: the
// glyphs' full height (Helvetica: ascender 0.718, descender 0.207) centred in it.
constexpr double INTERLIGNE = 1.2;
constexpr double ASCENDANT = 0.718;
constexpr double DESCENDANT = 0.207;
constexpr double MARGE_COTE = 6.0;  // cell padding at the sides
// Widths summed piece by piece differ from the whole by rounding: a text measured to fit
// its column must not wrap for that.
constexpr double TOLERANCE = 0.01;

// Baseline for a line whose top is haut_de_ligne, with the spare leading split evenly above and
// below the glyph box. At 10 pt the leading is 12 and the glyph box 9.25, so half the spare is
// 1.375; adding the 7.18 ascender puts the baseline 8.555 below the top.
double ligne_de_base(double haut_de_ligne, double taille) {
    double interligne = taille * INTERLIGNE;
    return haut_de_ligne - (interligne - (ASCENDANT + DESCENDANT) * taille) / 2 -
           ASCENDANT * taille;
}

const char* police_helvetica(bool gras, bool italique) {
    if (gras)
        return italique ? "Helvetica-BoldOblique" : "Helvetica-Bold";
    return italique ? "Helvetica-Oblique" : "Helvetica";
}

// Defaults a base style gives a paragraph: boldness, size in points, alignment, and the space
// before and after in points.
struct Base {
    bool gras;
    double taille;
    Alignement alignement;
    double avant;
    double apres;
};

// corps and any value outside the switch fall through to the body defaults: regular 10 pt,
// left-aligned, 3 pt after.
Base base_de(StyleBase b) {
    switch (b) {
        case StyleBase::titre:
            return {true, 18, Alignement::centre, 0, 6};
        case StyleBase::titre2:
            return {true, 14, Alignement::gauche, 12, 6};
        case StyleBase::corps:
            break;
    }
    return {false, 10, Alignement::gauche, 0, 3};
}

// ---------------------------------------------------------------------------------------
// Text cut into lines

struct Morceau {
    // A stretch of one line in one font; its stored width lets drawing advance x without measuring
    // again.
    std::string texte;
    std::string police;
    double largeur = 0;
};

struct LigneTexte {
    std::vector<Morceau> morceaux;
    double largeur = 0;
};

struct Run {
    std::string texte;
    std::string police;
};

// Byte length of a UTF-8 sequence from its lead byte; a continuation or invalid byte counts as 1,
// so cutting always advances.
std::size_t longueur_point_de_code(unsigned char c) {
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Wraps runs into lines no wider than largeur_max, breaking words only at spaces and newlines. A
// run of spaces becomes one pending space in the font of the last of them, placed only if another
// word follows on the same line.
class Coupeur {
public:
    Coupeur(DocumentHaru& doc, double taille, double largeur_max)
        : m_doc(doc), m_taille(taille), m_max(largeur_max) {}

    std::vector<LigneTexte> couper(const std::vector<Run>& runs) {
        // Starts from one empty line, so the result always has at least one line; an empty
        // paragraph or cell still takes one line of height.
        m_lignes.assign(1, LigneTexte{});
        for (const Run& r : runs) {
            std::size_t i = 0;
            while (i < r.texte.size()) {
                char c = r.texte[i];
                if (c == '\n') {
                    // A newline opens a line even when the current one is empty, so "a\n\nb" gives
                    // three lines, the middle one empty.
                    m_lignes.emplace_back();
                    m_espace = std::nullopt;
                    ++i;
                } else if (c == ' ') {
                    // Spaces count only between words of one line.
                    if (!m_lignes.back().morceaux.empty())
                        m_espace = r.police;
                    ++i;
                } else {
                    std::size_t fin = r.texte.find_first_of(" \n", i);
                    if (fin == std::string::npos)
                        fin = r.texte.size();
                    mot(r.texte.substr(i, fin - i), r.police);
                    i = fin;
                }
            }
        }
        // The lines are moved out; the next call resets m_lignes with assign, so the same Coupeur
        // can be called again.
        return std::move(m_lignes);
    }

private:
    double mesurer(const std::string& t, const std::string& police) {
        return largeur_texte(m_doc.police(police), m_taille, t);
    }

    void mot(const std::string& t, const std::string& police) {
        // The pending space counts in the fit test but is dropped when the word wraps, so a line
        // never begins with a space.
        double w = mesurer(t, police);
        LigneTexte* l = &m_lignes.back();
        double espace = m_espace ? mesurer(" ", *m_espace) : 0;
        if (!l->morceaux.empty() && l->largeur + espace + w > m_max + TOLERANCE) {
            m_lignes.emplace_back();
            l = &m_lignes.back();
            m_espace = std::nullopt;
        }
        // Only a word alone on its line is cut, which includes a line just opened by the wrap
        // above.
        if (l->morceaux.empty() && w > m_max + TOLERANCE) {
            couper_mot(t, police);
            return;
        }
        if (m_espace)
            poser(" ", *m_espace, espace);
        poser(t, police, w);
        m_espace = std::nullopt;
    }

    // A word wider than the whole line: as many characters as fit, line after line.
    void couper_mot(const std::string& t, const std::string& police) {
        // Each pass fills one line, taking one code point at a time until the next would overflow.
        // Because the test needs bon > debut, the first code point is always taken, so even a
        // character wider than the line makes progress.
        std::size_t debut = 0;
        while (debut < t.size()) {
            std::size_t fin = debut;
            std::size_t bon = debut;
            while (fin < t.size()) {
                std::size_t suivant = std::min(
                    t.size(), fin + longueur_point_de_code(static_cast<unsigned char>(t[fin])));
                if (bon > debut &&
                    mesurer(t.substr(debut, suivant - debut), police) > m_max + TOLERANCE)
                    break;
                fin = bon = suivant;
            }
            // The first piece goes on the empty line the caller left; each later piece opens a new
            // line.
            if (!m_lignes.back().morceaux.empty())
                m_lignes.emplace_back();
            std::string part = t.substr(debut, bon - debut);
            poser(part, police, mesurer(part, police));
            debut = bon;
        }
    }

    // Merges with the previous piece when the font matches, so drawing issues one text call per
    // font change.
    void poser(const std::string& t, const std::string& police, double w) {
        LigneTexte& l = m_lignes.back();
        if (!l.morceaux.empty() && l.morceaux.back().police == police) {
            l.morceaux.back().texte += t;
            l.morceaux.back().largeur += w;
        } else {
            l.morceaux.push_back({t, police, w});
        }
        l.largeur += w;
    }

    DocumentHaru& m_doc;
    double m_taille;
    double m_max;
    std::vector<LigneTexte> m_lignes;
    std::optional<std::string> m_espace;  // font of a space waiting before the next word
};

// ---------------------------------------------------------------------------------------
// Drawing

class Dessin {
public:
    explicit Dessin(Canevas& c) : m_c(c) {}

    // Each primitive sets its own colour and line width before painting, so none depends on state
    // another left behind; verifier gets a label naming the operation.
    void rectangle_plein(double x, double y, double l, double h, Couleur coul) {
        HPDF_Page p = m_c.page();
        HPDF_Page_SetRGBFill(p, coul.r, coul.g, coul.b);
        HPDF_Page_Rectangle(p, x, y, l, h);
        HPDF_Page_Fill(p);
        m_c.document().verifier("fond");
    }

    void trait(double x0, double y0, double x1, double y1, double epaisseur, Couleur coul) {
        HPDF_Page p = m_c.page();
        HPDF_Page_SetLineWidth(p, epaisseur);
        HPDF_Page_SetRGBStroke(p, coul.r, coul.g, coul.b);
        HPDF_Page_MoveTo(p, x0, y0);
        HPDF_Page_LineTo(p, x1, y1);
        HPDF_Page_Stroke(p);
        m_c.document().verifier("trait");
    }

    void cadre(double x, double y, double l, double h, double epaisseur, Couleur coul) {
        HPDF_Page p = m_c.page();
        HPDF_Page_SetLineWidth(p, epaisseur);
        HPDF_Page_SetRGBStroke(p, coul.r, coul.g, coul.b);
        HPDF_Page_Rectangle(p, x, y, l, h);
        HPDF_Page_Stroke(p);
        m_c.document().verifier("cadre");
    }

    // One line of text whose left end is at x.
    void ligne(const LigneTexte& l, double x, double base, double taille, Couleur coul) {
        // The fill colour is set once per line; each piece then selects its font and is placed at
        // x, which advances by the piece's stored width.
        HPDF_Page_SetRGBFill(m_c.page(), coul.r, coul.g, coul.b);
        m_c.document().verifier("couleur du texte");
        for (const Morceau& m : l.morceaux) {
            m_c.police(m.police, taille);
            m_c.texte(x, base, m.texte);
            x += m.largeur;
        }
    }

private:
    Canevas& m_c;
};

// Left x of a line of width largeur_ligne in a box starting at x: centred in a 500 box at x 50, a
// 100-wide line starts at 250.
double depart(Alignement a, double x, double largeur, double largeur_ligne) {
    switch (a) {
        case Alignement::centre:
            return x + (largeur - largeur_ligne) / 2;
        case Alignement::droite:
            return x + largeur - largeur_ligne;
        case Alignement::gauche:
            break;
    }
    return x;
}

// ---------------------------------------------------------------------------------------
// Tables resolved: each cell's style and lines, each row's height, each column's place.

struct StyleCellule {
    // A cell's resolved style, starting from the documented defaults; haut and bas are padding
    // above and below in points.
    std::optional<Couleur> fond;
    Couleur texte = couleurs::noir;
    std::string police = "Helvetica";
    double taille = 10;
    Alignement alignement = Alignement::gauche;
    double haut = 3, bas = 3;
};

struct Trait {
    bool cadre;
    int c0, r0, c1, r1;
    double epaisseur;
    Couleur couleur;
};

struct TableauPose {
    // A table laid out before drawing: styles and textes are indexed [row][column], hauteurs by
    // row, and entete is the header row count clamped to the row count.
    int nb_lignes = 0, nb_colonnes = 0;
    std::vector<std::vector<StyleCellule>> styles;
    std::vector<std::vector<std::vector<LigneTexte>>> textes;
    std::vector<double> hauteurs;
    std::vector<double> x;  // left edge of each column, then the right edge of the last
    std::vector<Trait> traits;
    int entete = 0;
};

int borne(int i, int n) {
    // Maps a possibly negative index into 0..n-1: with n 5, -1 gives 4, 7 gives 4 and -7 gives 0;
    // with n 0 the result is 0.
    return std::clamp(i < 0 ? n + i : i, 0, std::max(0, n - 1));
}

void appliquer_styles(const Tableau& t, TableauPose& p) {
    // Commands apply in order, so a later one overwrites an earlier one on shared cells; a range
    // whose clamped start lies past its end sets nothing.
    p.styles.assign(p.nb_lignes, std::vector<StyleCellule>(p.nb_colonnes));
    for (const CommandeStyle& s : t.styles) {
        int c0 = borne(s.plage.colonne0, p.nb_colonnes),
            c1 = borne(s.plage.colonne1, p.nb_colonnes);
        int r0 = borne(s.plage.ligne0, p.nb_lignes), r1 = borne(s.plage.ligne1, p.nb_lignes);
        using S = CommandeStyle::Sorte;
        // Boxes and grids stay whole as traits rather than cell settings, since they are drawn per
        // page over the rows that page holds.
        if (s.sorte == S::cadre || s.sorte == S::grille) {
            p.traits.push_back({s.sorte == S::cadre, c0, r0, c1, r1, s.valeur, s.couleur});
            continue;
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                StyleCellule& st = p.styles[r][c];
                switch (s.sorte) {
                    case S::fond:
                        st.fond = s.couleur;
                        break;
                    case S::couleur_texte:
                        st.texte = s.couleur;
                        break;
                    case S::police:
                        st.police = s.police;
                        break;
                    case S::taille:
                        st.taille = s.valeur;
                        break;
                    case S::alignement:
                        st.alignement = s.alignement;
                        break;
                    case S::fonds_alternes:
                        // The colour index counts from the range's first row: with two colours and
                        // r0 1, rows 1, 2, 3 get first, second, first. An empty list leaves
                        // backgrounds unchanged.
                        if (!s.couleurs.empty())
                            st.fond =
                                s.couleurs[static_cast<std::size_t>(r - r0) % s.couleurs.size()];
                        break;
                    case S::marge_haut:
                        st.haut = s.valeur;
                        break;
                    case S::marge_bas:
                        st.bas = s.valeur;
                        break;
                    case S::cadre:
                    case S::grille:
                        break;
                }
            }
        }
    }
    // The box goes on top of the grid.
    std::stable_partition(p.traits.begin(), p.traits.end(),
                          [](const Trait& t) { return !t.cadre; });
}

// A row shorter than the table reads as empty cells; the static empty string keeps the returned
// reference valid.
const std::string& cellule(const Tableau& t, int r, int c) {
    static const std::string vide;
    const auto& ligne = t.lignes[static_cast<std::size_t>(r)];
    return static_cast<std::size_t>(c) < ligne.size() ? ligne[static_cast<std::size_t>(c)] : vide;
}

// Column widths: the given ones, or each column's widest line; when these overflow the
// frame, the narrow columns keep their width and the wide ones share what is left.
std::vector<double> largeurs_colonnes(DocumentHaru& doc, const Tableau& t, const TableauPose& p,
                                      double disponible) {
    // Given widths win; columns beyond them reuse the last given width.
    if (!t.largeurs.empty()) {
        std::vector<double> l(t.largeurs);
        l.resize(static_cast<std::size_t>(p.nb_colonnes), l.back());
        return l;
    }
    // Natural width is the widest line of any cell in the column, in that cell's font and size,
    // plus 6 pt each side, so an empty column is 12 wide.
    std::vector<double> naturelle(static_cast<std::size_t>(p.nb_colonnes), 2 * MARGE_COTE);
    for (int r = 0; r < p.nb_lignes; ++r) {
        for (int c = 0; c < p.nb_colonnes; ++c) {
            const StyleCellule& st = p.styles[r][c];
            const std::string& texte = cellule(t, r, c);
            std::size_t debut = 0;
            // The <= lets the part after a final newline, or an empty text, be measured too:
            // "ab\n" measures "ab" then "".
            while (debut <= texte.size()) {
                std::size_t fin = std::min(texte.find('\n', debut), texte.size());
                double w = largeur_texte(doc.police(st.police), st.taille,
                                         texte.substr(debut, fin - debut));
                naturelle[c] = std::max(naturelle[c], w + 2 * MARGE_COTE);
                debut = fin + 1;
            }
        }
    }
    double total = std::accumulate(naturelle.begin(), naturelle.end(), 0.0);
    if (total <= disponible)
        return naturelle;
    std::vector<bool> fixe(naturelle.size(), false);
    std::vector<double> l(naturelle);
    // Repeats until a pass fixes nothing. Unfixed columns share what fixed ones leave in
    // proportion to their natural widths, floored at 13; a column whose share reaches its natural
    // width is fixed there. With natural 12, 200, 200 in 300, the first share floors to 13 so that
    // column fixes at 12, and the next pass splits 288 into 144 and 144.
    for (bool change = true; change;) {
        change = false;
        double reste = disponible;
        double larges = 0;
        for (std::size_t c = 0; c < l.size(); ++c) {
            if (fixe[c])
                reste -= naturelle[c];
            else
                larges += naturelle[c];
        }
        for (std::size_t c = 0; c < l.size(); ++c) {
            if (fixe[c])
                continue;
            l[c] = std::max(2 * MARGE_COTE + 1, reste * naturelle[c] / larges);
            if (naturelle[c] <= l[c]) {
                fixe[c] = true;
                l[c] = naturelle[c];
                change = true;
            }
        }
    }
    return l;
}

TableauPose poser(DocumentHaru& doc, const Tableau& t, double gauche, double disponible) {
    TableauPose p;
    // The column count is the longest row's, or the number of given widths when that is larger.
    p.nb_lignes = static_cast<int>(t.lignes.size());
    for (const auto& l : t.lignes)
        p.nb_colonnes = std::max(p.nb_colonnes, static_cast<int>(l.size()));
    if (!t.largeurs.empty())
        p.nb_colonnes = std::max(p.nb_colonnes, static_cast<int>(t.largeurs.size()));
    p.entete = std::clamp(t.lignes_entete, 0, p.nb_lignes);
    if (p.nb_lignes == 0 || p.nb_colonnes == 0)
        return p;
    appliquer_styles(t, p);

    std::vector<double> l = largeurs_colonnes(doc, t, p, disponible);
    double total = std::accumulate(l.begin(), l.end(), 0.0);
    // Centred placement splits the spare frame width evenly on both sides; x ends with the right
    // edge of the last column.
    double x = t.placement == Placement::gauche ? gauche : gauche + (disponible - total) / 2;
    for (double w : l) {
        p.x.push_back(x);
        x += w;
    }
    p.x.push_back(x);

    p.textes.resize(static_cast<std::size_t>(p.nb_lignes));
    for (int r = 0; r < p.nb_lignes; ++r) {
        double h = 0;
        for (int c = 0; c < p.nb_colonnes; ++c) {
            const StyleCellule& st = p.styles[r][c];
            // Each cell wraps within its column minus the side padding. Row height is the tallest
            // cell's padding plus lines times 1.2 times size: one default line gives 3 + 12 + 3 =
            // 18.
            Coupeur coupeur(doc, st.taille, l[c] - 2 * MARGE_COTE);
            auto lignes = coupeur.couper({{cellule(t, r, c), st.police}});
            h = std::max(h, st.haut + lignes.size() * st.taille * INTERLIGNE + st.bas);
            p.textes[r].push_back(std::move(lignes));
        }
        p.hauteurs.push_back(h);
    }
    return p;
}

// ---------------------------------------------------------------------------------------
// The page flow

class Mise {
public:
    // m_y drops by every height used, restant is what remains above the bottom margin, and
    // m_vierge marks a page where leading space is dropped.
    Mise(Canevas& c, Marges m) : m_c(c), m_d(c), m_m(m), m_y(c.hauteur() - m.haut) {}

    // suivant is the element after e, or null for the last; only paragraphs read it.
    void element(const Element& e, const Element* suivant) {
        if (auto p = std::get_if<Paragraphe>(&e))
            paragraphe(*p, suivant);
        else if (auto s = std::get_if<Espace>(&e))
            espace(s->hauteur);
        else
            tableau(std::get<Tableau>(e));
    }

private:
    double largeur_cadre() const { return m_c.largeur() - m_m.gauche - m_m.droite; }
    double restant() const { return m_y - m_m.bas; }

    void page_suivante() {
        m_c.nouvelle_page();
        m_y = m_c.hauteur() - m_m.haut;
        m_vierge = true;
    }

    // A space that would reach the bottom margin ends the page instead of carrying over.
    void espace(double h) {
        if (m_vierge)
            return;
        if (h >= restant())
            page_suivante();
        else
            m_y -= h;
    }

    struct ParagraphePose {
        Base base;
        double taille, interligne, avant;
        Alignement alignement;
        std::vector<LigneTexte> lignes;
        // Whole height from the space before to the space after, used only by the keep-with-next
        // test.
        double hauteur() const { return avant + lignes.size() * interligne + base.apres; }
    };

    ParagraphePose poser_paragraphe(const Paragraphe& p) {
        ParagraphePose pp;
        pp.base = base_de(p.style.base);
        // Size, alignment and space before may be overridden; boldness and space after come only
        // from the base, whose bold applies to every segment.
        pp.taille = p.style.taille.value_or(pp.base.taille);
        pp.interligne = pp.taille * INTERLIGNE;
        pp.avant = p.style.espace_avant.value_or(pp.base.avant);
        pp.alignement = p.style.alignement.value_or(pp.base.alignement);
        std::vector<Run> runs;
        for (const Segment& s : p.segments)
            runs.push_back({s.texte, police_helvetica(pp.base.gras || s.gras, s.italique)});
        pp.lignes = Coupeur(m_c.document(), pp.taille, largeur_cadre()).couper(runs);
        return pp;
    }

    // The least height the element needs at the foot of a page: a heading is not left
    // alone at the bottom of one page with what it introduces on the next.
    double debut_minimal(const Element& e) {
        if (auto p = std::get_if<Paragraphe>(&e)) {
            // The next element is laid out in full only to measure its start, which for a
            // paragraph is its space before and one line.
            ParagraphePose pp = poser_paragraphe(*p);
            return pp.avant + pp.interligne;
        }
        if (auto t = std::get_if<Tableau>(&e)) {
            TableauPose tp = poser(m_c.document(), *t, m_m.gauche, largeur_cadre());
            // For a table, its header rows and the first row after them, the block tableau keeps
            // together.
            int n = std::min(tp.nb_lignes, tp.entete + 1);
            return std::accumulate(tp.hauteurs.begin(), tp.hauteurs.begin() + n, 0.0);
        }
        return 0;
    }

    void paragraphe(const Paragraphe& p, const Element* suivant) {
        ParagraphePose pp = poser_paragraphe(p);
        // Keep-with-next applies to headings with a following element on a page already written
        // on: the heading and the start of the next must both fit, or the page breaks first.
        if (!m_vierge && p.style.base != StyleBase::corps && suivant &&
            pp.hauteur() + debut_minimal(*suivant) > restant())
            page_suivante();
        if (!m_vierge)
            m_y -= pp.avant;
        for (const LigneTexte& l : pp.lignes) {
            // Body text may break between any two lines; not on a blank page, where breaking would
            // only add an empty page.
            if (!m_vierge && pp.interligne > restant())
                page_suivante();
            double x = depart(pp.alignement, m_m.gauche, largeur_cadre(), l.largeur);
            m_d.ligne(l, x, ligne_de_base(m_y, pp.taille), pp.taille, couleurs::noir);
            m_y -= pp.interligne;
            m_vierge = false;
        }
        // The space after is taken even at the foot of a page; the next element's own checks
        // decide whether it moves on.
        m_y -= pp.base.apres;
    }

    void tableau(const Tableau& t) {
        TableauPose p = poser(m_c.document(), t, m_m.gauche, largeur_cadre());
        if (p.nb_lignes == 0 || p.nb_colonnes == 0)
            return;
        // The heading rows and the first row under them stay together.
        int n = std::min(p.nb_lignes, p.entete + 1);
        double debut = std::accumulate(p.hauteurs.begin(), p.hauteurs.begin() + n, 0.0);
        if (!m_vierge && debut > restant())
            page_suivante();

        std::vector<std::pair<int, double>> sur_la_page;  // row, top edge
        for (int r = 0; r < p.nb_lignes; ++r) {
            // Breaks before a body row that does not fit, but only once the page holds a body row.
            // This keeps the header with a first row and draws a row taller than a page anyway
            // instead of breaking again and again.
            if (r >= p.entete && p.hauteurs[r] > restant() && !sur_la_page.empty() &&
                sur_la_page.back().first >= p.entete) {
                // Lines for the rows on this page are drawn before leaving it; the header rows are
                // then repeated on the new page.
                traits(p, sur_la_page);
                sur_la_page.clear();
                page_suivante();
                for (int e = 0; e < p.entete; ++e)
                    ligne_de_tableau(p, e, sur_la_page);
            }
            ligne_de_tableau(p, r, sur_la_page);
        }
        traits(p, sur_la_page);
    }

    void ligne_de_tableau(const TableauPose& p, int r, std::vector<std::pair<int, double>>& page) {
        // Backgrounds and text go down cell by cell; lines come later in traits, so they sit over
        // the backgrounds.
        const double haut = m_y, h = p.hauteurs[r];
        for (int c = 0; c < p.nb_colonnes; ++c) {
            const StyleCellule& st = p.styles[r][c];
            const double x = p.x[c], l = p.x[c + 1] - p.x[c];
            if (st.fond)
                m_d.rectangle_plein(x, haut - h, l, h, *st.fond);
            const auto& lignes = p.textes[r][c];
            const double interligne = st.taille * INTERLIGNE;
            const double contenu = h - st.haut - st.bas;
            // Text is centred in the padded space: a 30-high row, 3 pt padding and one 10 pt line
            // give contenu 24 and y 3 + 6 = 9 below the row's top.
            double y = haut - st.haut - (contenu - lignes.size() * interligne) / 2;
            for (const LigneTexte& lt : lignes) {
                double xt = depart(st.alignement, x + MARGE_COTE, l - 2 * MARGE_COTE, lt.largeur);
                m_d.ligne(lt, xt, ligne_de_base(y, st.taille), st.taille, st.texte);
                y -= interligne;
            }
        }
        // The row's top edge is kept so traits can place lines on this page.
        page.emplace_back(r, haut);
        m_y -= h;
        m_vierge = false;
    }

    // Boxes and grids over the rows drawn on the current page.
    void traits(const TableauPose& p, const std::vector<std::pair<int, double>>& page) {
        for (const Trait& t : p.traits) {
            // Only the trait's rows that landed on this page, so a range split across pages gets
            // its own box or grid on each.
            std::vector<std::pair<int, double>> rangs;
            for (const auto& rh : page)
                if (rh.first >= t.r0 && rh.first <= t.r1)
                    rangs.push_back(rh);
            if (rangs.empty())
                continue;
            const double gauche = p.x[t.c0], droite = p.x[t.c1 + 1];
            const double haut = rangs.front().second;
            const double bas = rangs.back().second - p.hauteurs[rangs.back().first];
            if (t.cadre) {
                m_d.cadre(gauche, bas, droite - gauche, haut - bas, t.epaisseur, t.couleur);
                continue;
            }
            // A grid draws only inner lines: column edges strictly inside the range and the top of
            // each row after the first; the outer edges are left out.
            for (int c = t.c0 + 1; c <= t.c1; ++c)
                m_d.trait(p.x[c], bas, p.x[c], haut, t.epaisseur, t.couleur);
            for (std::size_t i = 1; i < rangs.size(); ++i)
                m_d.trait(gauche, rangs[i].second, droite, rangs[i].second, t.epaisseur, t.couleur);
        }
    }

    Canevas& m_c;
    Dessin m_d;
    Marges m_m;
    double m_y;            // top of the free space on the page
    bool m_vierge = true;  // nothing drawn on the page yet
};

}  // namespace

// Each element gets its successor so headings can stay with it; the file is written only after
// every element is placed.
std::string Document::construire() {
    Canevas canevas(m_chemin, A4_LARGEUR, A4_HAUTEUR);
    Mise mise(canevas, m_marges);
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        mise.element(m_elements[i], i + 1 < m_elements.size() ? &m_elements[i + 1] : nullptr);
    return canevas.enregistrer();
}

}  // namespace pdf
