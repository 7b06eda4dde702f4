/*
 * Turns a laid-out roll into one ESC/POS byte string. encoder walks the roll's elements and passes
 * text through encoder_texte, which decodes UTF-8 with pour_chaque_point and maps each code point
 * into CP850 or CP858. QR elements go either through the printer's own QR command or as a raster
 * picture. Bold and centring are tracked as local state, so each command is sent only when its
 * value changes. The ticket_*, recu_reglement and page_de_test entry points each build a roll at
 * the character width of the roll size, let the matching composer fill it, then encode it.
 */
#include "core/escpos.h"

#include <algorithm>
#include <cctype>

#include "base/config.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/qr_generator.h"
#include "core/retours.h"
#include "core/ticket_rouleau.h"

namespace escpos {

namespace {

constexpr char ESC = 0x1B, GS = 0x1D, LF = 0x0A;

// U+00A0 to U+00FF in CP850, in order.
constexpr char LATIN1_CP850[] =
    "\xFF\xAD\xBD\x9C\xCF\xBE\xDD\xF5\xF9\xB8\xA6\xAE\xAA\xF0\xA9\xEE"
    "\xF8\xF1\xFD\xFC\xEF\xE6\xF4\xFA\xF7\xFB\xA7\xAF\xAC\xAB\xF3\xA8"
    "\xB7\xB5\xB6\xC7\x8E\x8F\x92\x80\xD4\x90\xD2\xD3\xDE\xD6\xD7\xD8"
    "\xD1\xA5\xE3\xE0\xE2\xE5\x99\x9E\x9D\xEB\xE9\xEA\x9A\xED\xE8\xE1"
    "\x85\xA0\x83\xC6\x84\x86\x91\x87\x8A\x82\x88\x89\x8D\xA1\x8C\x8B"
    "\xD0\xA4\x95\xA2\x93\xE4\x94\xF6\x9B\x97\xA3\x96\x81\xEC\xE7\x98";
// 96 entries, one per code point from U+00A0 to U+00FF, plus the literal's terminator.
// encoder_texte indexes the table with p - 0xA0, so this size keeps that index in range.
static_assert(sizeof LATIN1_CP850 == 96 + 1);

// Punctuation and letters French text uses beyond Latin-1, written with what both pages
// have.
struct Remplacement {
    char32_t point;
    const char* texte;
};
// Searched linearly, and only for code points above U+00FF other than the euro on CP858. On CP850
// the euro therefore becomes "EUR".
constexpr Remplacement REMPLACEMENTS[] = {
    {0x0152, "OE"},  {0x0153, "oe"}, {0x0178, "Y"},  {0x2010, "-"},  {0x2011, "-"},
    {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},  {0x2018, "'"},  {0x2019, "'"},
    {0x201A, "'"},   {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x2022, "\xFA"},
    {0x2026, "..."}, {0x2007, " "},  {0x2009, " "},  {0x202F, " "},  {0x2212, "-"},
    {0x20AC, "EUR"},
};

// The code points of a UTF-8 text, each with its bytes; a malformed byte stands for
// U+FFFD.
template <typename F>
void pour_chaque_point(std::string_view t, F&& f) {
    // Worked example: "é" is C3 A9. C3 >> 5 is 6, so n is 2 and p starts at C3 & 1F = 3; (3 << 6)
    // | 29 then gives U+00E9.
    for (std::size_t i = 0; i < t.size();) {
        const auto o = static_cast<unsigned char>(t[i]);
        std::size_t n = o < 0x80           ? 1
                        : (o >> 5) == 0x6  ? 2
                        : (o >> 4) == 0xE  ? 3
                        : (o >> 3) == 0x1E ? 4
                                           : 0;
        char32_t p = 0xFFFD;
        // An unknown lead byte, or a sequence running past the end, consumes only one byte, so
        // decoding resumes at the very next byte.
        if (n == 0 || i + n > t.size()) {
            n = 1;
        } else {
            p = n == 1 ? o : n == 2 ? (o & 0x1F) : n == 3 ? (o & 0x0F) : (o & 0x07);
            for (std::size_t k = 1; k < n; ++k) {
                const auto s = static_cast<unsigned char>(t[i + k]);
                // On a bad continuation byte, only the lead byte is reported as U+FFFD, and the
                // byte that broke the sequence is read again as a lead byte.
                if ((s & 0xC0) != 0x80) {
                    n = 1;
                    p = 0xFFFD;
                    break;
                }
                p = (p << 6) | (s & 0x3F);
            }
        }
        f(p, t.substr(i, n));
        i += n;
    }
}

// Each int keeps only its low byte, so callers split values above 255 into low and high bytes
// themselves, as the length fields below do.
std::string commande(std::initializer_list<int> octets) {
    std::string s;
    for (int o : octets)
        s += static_cast<char>(o);
    return s;
}

// The QR code by the printer's own command: model 2, level M, stored then printed.
std::string qr_natif(const std::string& donnee, std::int64_t largeur_mm) {
    // Rolls of 80 mm and wider get 8 dots per module; narrower rolls get 6.
    const int module = largeur_mm >= 80 ? 8 : 6;  // dots per module
    // The store command's two length bytes count the data plus the three bytes 49, 80, 48 that
    // follow them. For example, 100 bytes of data give n = 103, sent as 103 and 0, and 300 bytes
    // give 303, sent as 47 and 1.
    const std::size_t n = donnee.size() + 3;
    std::string s;
    s += commande({GS, '(', 'k', 4, 0, 49, 65, 50, 0});
    s += commande({GS, '(', 'k', 3, 0, 49, 67, module});
    s += commande({GS, '(', 'k', 3, 0, 49, 69, 49});
    s += commande(
        {GS, '(', 'k', static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF), 49, 80, 48});
    s += donnee;
    s += commande({GS, '(', 'k', 3, 0, 49, 81, 48});
    return s;
}

// The QR code as a picture of 1-bit dots, about 22 mm wide at 8 dots per mm, with its
// white border, for printers without the QR command.
std::string qr_image(const std::string& donnee) {
    // modules_qr may throw; encoder catches this and drops only the picture.
    const qr_generator::ModulesQr qr = qr_generator::modules_qr(donnee);
    constexpr int BORDURE = 2, COTE_POINTS = 176;
    const int modules = qr.cote + 2 * BORDURE;
    // The module size is the whole number of dots that fits 176 with a 2-module border on each
    // side. A 25-module code spans 29 modules, so 176 / 29 = 6 dots each, giving a picture 174
    // dots wide at 22 bytes per row. A code too wide for 176 dots still gets 1 dot per module.
    const int module = std::max(1, COTE_POINTS / modules);
    const int cote = modules * module;
    const int octets_ligne = (cote + 7) / 8;
    // The GS v 0 header gives the row width in bytes, then the height in dots, each as a low and a
    // high byte; the picture is square, so both use cote.
    std::string s = commande({GS, 'v', '0', 0, octets_ligne & 0xFF, (octets_ligne >> 8) & 0xFF,
                              cote & 0xFF, (cote >> 8) & 0xFF});
    for (int y = 0; y < cote; ++y) {
        std::string ligne(static_cast<std::size_t>(octets_ligne), '\0');
        // Inside the border, my or mx is negative or at least qr.cote, so no dot is set there.
        const int my = y / module - BORDURE;
        for (int x = 0; x < cote; ++x) {
            const int mx = x / module - BORDURE;
            // Bits go most significant first: x = 0 sets 0x80 of byte 0, and x = 9 sets 0x40 of
            // byte 1.
            if (mx >= 0 && my >= 0 && mx < qr.cote && my < qr.cote && qr.noir(mx, my))
                ligne[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        }
        s += ligne;
    }
    return s;
}

}  // namespace

// Any width under 80 mm, including one never checked, counts as the narrow roll.
std::int64_t caracteres(std::int64_t largeur_mm) {
    return largeur_mm >= 80 ? 48 : 32;
}

std::int64_t points(std::int64_t largeur_mm) {
    return largeur_mm >= 80 ? 576 : 384;
}

std::string encoder_texte(std::string_view utf8, PageCode page) {
    std::string sortie;
    pour_chaque_point(utf8, [&](char32_t p, std::string_view octets) {
        if (p == '\t') {
            sortie += ' ';
        } else if (p < 0x20 || p == 0x7F || (p >= 0x80 && p < 0xA0) || p == 0xAD) {
            // control characters and the soft hyphen print nothing
        } else if (p < 0x80) {
            sortie += static_cast<char>(p);
        } else if (p <= 0xFF) {
            // U+00E9 gives index 0xE9 - 0xA0 = 0x49.
            sortie += LATIN1_CP850[p - 0xA0];
        } else if (p == 0x20AC && page == PageCode::cp858) {
            sortie += '\xD5';
        } else if (auto r = std::find_if(std::begin(REMPLACEMENTS), std::end(REMPLACEMENTS),
                                         [p](const Remplacement& x) { return x.point == p; });
                   r != std::end(REMPLACEMENTS)) {
            sortie += r->texte;
        } else {
            // A letter with marks the page lacks keeps its base letter and its case.
            std::string base = texte::replier(octets);
            // The fold must give at least one character, and only letters or digits; anything else
            // prints as a single "?".
            const bool lisible = !base.empty() && std::all_of(base.begin(), base.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c));
            });
            if (!lisible) {
                sortie += '?';
                return;
            }
            // If lowering the original character changes its bytes, it was upper case, so its base
            // is upper-cased to match.
            if (texte::minuscules(octets) != octets)
                std::transform(base.begin(), base.end(), base.begin(),
                               [](char c) { return static_cast<char>(std::toupper(c)); });
            sortie += base;
        }
    });
    return sortie;
}

std::string impulsion_tiroir(const Tiroir& t) {
    const auto pas = [](std::int64_t ms) {
        // Half the milliseconds, clamped to 1..255. For example, 100 ms gives 50, 500 ms gives
        // 250, 1 ms gives 0 and then 1, and 1000 ms gives 255.
        return static_cast<int>(std::clamp<std::int64_t>(ms / 2, 1, 255));
    };
    // Pin 5 sends 1; any other pin value sends 0.
    return commande({ESC, 'p', t.broche == 5 ? 1 : 0, pas(t.impulsion_ms), pas(t.pause_ms)});
}

std::string encoder(const ticket::Rouleau& rouleau, const Reglages& reglages) {
    using Sorte = ticket::Rouleau::Element::Sorte;
    // ESC @ resets the printer, so centring and bold start off, which is what the two flags below
    // assume. ESC t then selects the code page.
    std::string s = commande({ESC, '@', ESC, 't', reglages.page == PageCode::cp858 ? 19 : 2});
    bool gras = false, centre = false;
    // Each helper sends ESC a or ESC E only when the state actually changes, then records the new
    // state.
    const auto aligner = [&](bool c) {
        if (c != centre)
            s += commande({ESC, 'a', c ? 1 : 0});
        centre = c;
    };
    const auto graisser = [&](bool g) {
        if (g != gras)
            s += commande({ESC, 'E', g ? 1 : 0});
        gras = g;
    };
    for (const auto& e : rouleau.elements()) {
        switch (e.sorte) {
            case Sorte::texte:
                aligner(e.centre);
                graisser(e.gras);
                s += encoder_texte(e.contenu, reglages.page);
                s += LF;
                break;
            case Sorte::qr:
                // An element with no data prints nothing, not even its line feed.
                if (e.donnee.empty())
                    break;
                aligner(true);
                // The bytes are appended only after the call returns, so a throw leaves s
                // untouched.
                try {
                    s += reglages.qr_natif ? qr_natif(e.donnee, reglages.largeur_mm)
                                           : qr_image(e.donnee);
                    s += LF;
                } catch (const std::exception&) {
                    // the reference printed under it still names the sale
                }
                break;
            case Sorte::logo:
                // The printer's own fonts only: the logo stays on the PDF.
                break;
        }
    }
    // Left alignment and plain weight are restored before the feed, so the job ends in the state
    // ESC @ gives.
    aligner(false);
    graisser(false);
    // Past the tear bar, whether the printer cuts or not.
    s += commande({ESC, 'd', 4});
    if (reglages.coupe)
        s += commande({GS, 'V', 1});
    return s;
}

namespace {
ticket::Rouleau rouleau(const Reglages& r) {
    // A 58 mm roll gives 32 characters per line; 80 mm gives 48.
    return ticket::Rouleau::en_caracteres(caracteres(r.largeur_mm));
}
}  // namespace

// If the composer throws, the exception propagates and nothing is encoded.
std::string ticket_vente(std::int64_t sale_id, const Reglages& reglages, bool duplicata) {
    ticket::Rouleau r = rouleau(reglages);
    ticket::composer_ticket(r, sale_id, duplicata);
    return encoder(r, reglages);
}

std::string ticket_retour(std::int64_t return_id, const Reglages& reglages) {
    ticket::Rouleau r = rouleau(reglages);
    retours::composer_ticket_retour(r, return_id);
    return encoder(r, reglages);
}

std::string ticket_cloture(std::int64_t session_id, const Reglages& reglages) {
    ticket::Rouleau r = rouleau(reglages);
    caisse::composer_cloture_ticket(r, session_id);
    return encoder(r, reglages);
}

std::string recu_reglement(std::int64_t ecriture_id, const Reglages& reglages) {
    ticket::Rouleau r = rouleau(reglages);
    clients::composer_recu_reglement(r, ecriture_id);
    return encoder(r, reglages);
}

std::string page_de_test(const Reglages& reglages) {
    ticket::Rouleau r = rouleau(reglages);
    r.entete_boutique("PAGE DE TEST");
    // Each on one line at 32 characters, so that a wrong page shows at a glance.
    r.texte("Accents : àâçéèêëîïôöùûü");
    r.texte("Majuscules : ÀÇÉÈÊÎÔÛ « € »");
    r.texte("Gras", true);
    r.texte("Centré", false, true);
    r.a_droite("À droite : " + config::format_prix(12500));
    r.separateur();
    // The QR data is fixed, so the printer's QR path is exercised without any sale.
    r.qr("", "VIMARDA-TEST");
    // On an 80 mm roll this reads "48 caractères par ligne".
    r.texte(std::to_string(caracteres(reglages.largeur_mm)) + " caractères par ligne", false, true);
    r.texte();
    return encoder(r, reglages);
}

}  // namespace escpos
