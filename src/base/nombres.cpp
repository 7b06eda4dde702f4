/*
 * Reads numbers typed by people, and writes amounts back for editing. `normaliser` reduces the
 * text to plain ASCII "[-]digits[.digits]", accepting only real grouping of thousands.
 * `lire_nombre` then parses that text with `from_chars` and checks, in this order, whole-number,
 * decimal places and range. Refusals are `ErreurMetier` errors with French messages.
 * `format_saisie` goes the other way: it takes the shortest fixed text from `to_chars`, then adds
 * padding and thousands grouping.
 */
#include "base/nombres.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/config.h"
#include "base/erreurs.h"

namespace config {

namespace {

// Length of the blank (ASCII, no-break space, narrow no-break or thin space) that starts
// `t`, or 0.
std::size_t blanc(std::string_view t) {
    // The return values are UTF-8 byte lengths: U+00A0 takes two bytes, U+202F and U+2009 three
    // each.
    if (t.empty())
        return 0;
    if (t[0] == ' ' || t[0] == '\t' || t[0] == '\n' || t[0] == '\r')
        return 1;
    if (t.starts_with("\u00A0"))
        return 2;
    if (t.starts_with("\u202F") || t.starts_with("\u2009"))
        return 3;
    return 0;
}

std::string_view sans_blancs(std::string_view t) {
    while (std::size_t n = blanc(t))
        t.remove_prefix(n);
    // Trailing blanks: step back over the longest blank that ends the text.
    for (bool encore = true; encore && !t.empty();) {
        encore = false;
        for (std::size_t n : {3u, 2u, 1u}) {
            if (t.size() >= n && blanc(t.substr(t.size() - n)) == n) {
                t.remove_suffix(n);
                encore = true;
                break;
            }
        }
    }
    return t;
}

// The number as ASCII "[-]digits[.digits]", or nothing when the text is not one.
std::optional<std::string> normaliser(std::string_view t) {
    t = sans_blancs(t);
    std::string sortie;
    // A "+" is dropped and a "-" is kept in the output.
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        if (t[0] == '-')
            sortie += '-';
        t.remove_prefix(1);
    } else if (t.starts_with("\u2212")) {  // the typographic minus
        sortie += '-';
        // U+2212 is three bytes in UTF-8.
        t.remove_prefix(3);
    }

    // Whole part: groups of digits separated by one blank; every group after the first
    // holds exactly three digits, so a stray blank is never read as a grouping.
    std::size_t chiffres = 0, groupe = 0, groupes = 1, premier = 0;
    while (!t.empty()) {
        if (t[0] >= '0' && t[0] <= '9') {
            sortie += t[0];
            ++chiffres, ++groupe;
            t.remove_prefix(1);
        } else if (std::size_t n = blanc(t); n > 0 && groupe > 0) {
            if (groupes == 1)
                premier = groupe;
            else if (groupe != 3)
                return std::nullopt;
            if (groupes == 1 && premier > 3)
                return std::nullopt;
            ++groupes;
            groupe = 0;
            t.remove_prefix(n);
        } else {
            break;
        }
    }
    if (groupes > 1 && groupe != 3)
        return std::nullopt;

    // The digits after the decimal mark are taken without grouping, so "1,5 0" leaves " 0" unread
    // and is refused.
    if (!t.empty() && (t[0] == ',' || t[0] == '.')) {
        t.remove_prefix(1);
        sortie += '.';
        while (!t.empty() && t[0] >= '0' && t[0] <= '9') {
            sortie += t[0];
            ++chiffres;
            t.remove_prefix(1);
        }
    }
    // This refuses leftover characters, and a text with no digit at all such as "", "-" or ",".
    if (!t.empty() || chiffres == 0)
        return std::nullopt;
    return sortie;
}

std::string borne(double v) {
    return format_saisie(v);
}

}  // namespace

double lire_nombre(std::string_view texte, std::string_view champ, double min, double max,
                   bool entier, int decimales, std::string_view devise) {
    const std::string nom(champ);
    // For an amount, every refusal gives the same "montant invalide" message, an out-of-range
    // value included.
    auto refuser = [&](bool hors_limites) -> ErreurMetier {
        if (!entier)
            return ErreurMetier(nom + " : montant invalide.");
        if (hors_limites)
            return ErreurMetier(nom + " : valeur hors limites (" + borne(min) + " à " + borne(max) +
                                ").");
        return ErreurMetier(nom + " : nombre entier attendu.");
    };

    const std::optional<std::string> ascii = normaliser(texte);
    if (!ascii)
        throw refuser(false);
    double valeur = 0.0;
    // Only the digits are parsed. The sign is applied after parsing.
    const char* debut = ascii->data() + (ascii->front() == '-' ? 1 : 0);
    const char* fin = ascii->data() + ascii->size();
    auto [fin_lue, ec] = std::from_chars(debut, fin, valeur, std::chars_format::fixed);
    // A digit string too large for a double counts as out of limits rather than as unreadable.
    if (ec == std::errc::result_out_of_range)
        throw refuser(true);
    if (ec != std::errc() || fin_lue != fin)
        throw refuser(false);
    if (ascii->front() == '-')
        valeur = -valeur;
    if (valeur == 0.0)
        valeur = 0.0;  // no "-0" stored
    // "5,0" passes as 5; "5,5" is refused with "nombre entier attendu".
    if (entier && valeur != std::trunc(valeur))
        throw refuser(false);
    if (decimales >= 0 && !entier) {
        // Half a franc cannot be paid: decimals beyond the currency's are refused, not cut.
        const std::size_t point = ascii->find('.');
        std::size_t significatives = 0;
        if (point != std::string::npos) {
            // For "12.340" with 2 decimals, the last non-zero character is at index 4 and the
            // point at 2, so there are 2 significant decimals and the text passes. For "15.00" the
            // last non-zero character is the point itself, giving 0.
            const std::size_t dernier = ascii->find_last_not_of('0');
            significatives = dernier > point ? dernier - point : 0;
        }
        if (significatives > static_cast<std::size_t>(decimales))
            throw ErreurMetier(nom + " : un montant en " + std::string(devise) + " s'écrit " +
                               (decimales == 0 ? std::string("sans décimales.")
                                               : "avec au plus " + std::to_string(decimales) +
                                                     " décimale" + (decimales > 1 ? "s." : ".")));
    }
    // The range is checked last, so an over-precise amount that is also out of range gets the
    // decimals message.
    if (!(valeur >= min && valeur <= max))
        throw refuser(true);
    return valeur;
}

double lire_montant(std::string_view texte, std::string_view champ, double min, double max) {
    return lire_nombre(texte, champ, min, max, false, static_cast<int>(DECIMALES), DEVISE);
}

std::string format_saisie(double valeur, std::int64_t decimales) {
    // Infinities, NaN and negative zero are all written as "0".
    if (!std::isfinite(valeur) || valeur == 0.0)
        valeur = 0.0;
    // The shortest fixed text that reads back to the same number.
    char tampon[400];
    // Without a precision, `to_chars` gives the shortest fixed text that reads back exactly. The
    // 400-byte buffer holds any finite double in fixed form.
    auto [fin, ec] =
        std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    std::string texte(tampon, fin);
    std::string signe;
    if (texte.front() == '-') {
        signe = "-";
        texte.erase(0, 1);
    }
    const std::size_t point = texte.find('.');
    std::string fraction = point == std::string::npos ? "" : texte.substr(point + 1);
    // `decimales` is clamped to 0–20. Examples: 12.5 with 0 gives "12,50", 15000 with 2 gives "15
    // 000,00", and 12.345 gives "12,345".
    std::size_t chiffres = static_cast<std::size_t>(std::clamp<std::int64_t>(decimales, 0, 20));
    if (!fraction.empty())
        chiffres = std::max<std::size_t>(chiffres, 2);  // cents are written with two digits
    if (fraction.size() < chiffres)
        fraction.append(chiffres - fraction.size(), '0');
    // When there is no point, `substr(0, npos)` takes the whole text.
    std::string sortie = signe + detail::grouper_milliers(texte.substr(0, point));
    return fraction.empty() ? sortie : sortie + "," + fraction;
}

}  // namespace config
