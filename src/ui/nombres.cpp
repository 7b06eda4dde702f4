/*
 * Turns text typed in entries into whole numbers or finite doubles, and writes doubles back as
 * short decimal text. lire_entier checks the characters by hand and returns either the value or a
 * French reason. lire_decimal relies on config's number reader and drops results that are not
 * finite. ecrire_decimal takes the shortest scientific digits from std::to_chars and rebuilds
 * either plain or scientific notation from them.
 */
#include "ui/nombres.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/config.h"
#include "base/texte.h"

namespace ui::nombres {

Entier lire_entier(std::string_view brut) {
    std::string t = texte::trim(brut);
    auto pas_entier = [&] {
        return Entier{std::nullopt, "« " + t + " » n'est pas un nombre entier."};
    };
    if (t.empty())
        return {std::nullopt, "aucun nombre n'a été saisi."};
    std::string_view corps = t;
    bool negatif = false;
    // The sign is removed before the digit check, so "+", "-" and "12a" all get the
    // not-a-whole-number reason; only a text that is empty after trimming gets its own reason.
    if (corps.front() == '+' || corps.front() == '-') {
        negatif = corps.front() == '-';
        corps.remove_prefix(1);
    }
    if (corps.empty())
        return pas_entier();
    for (char c : corps) {
        if (c < '0' || c > '9')
            return pas_entier();
    }
    // Read the magnitude unsigned so that the most negative value fits too.
    std::uint64_t n = 0;
    auto [fin, ec] = std::from_chars(corps.data(), corps.data() + corps.size(), n);
    // The limit depends on the sign: "-9223372036854775808" is 2^63 and passes, while
    // "9223372036854775808" is refused as too big.
    const std::uint64_t max = negatif ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (ec == std::errc::result_out_of_range || n > max)
        return {std::nullopt, "« " + t + " » est un nombre trop grand."};
    // 0 - n wraps in unsigned arithmetic, so n = 2^63 becomes INT64_MIN with no signed overflow on
    // the way.
    std::int64_t v = negatif ? static_cast<std::int64_t>(0 - n) : static_cast<std::int64_t>(n);
    return {v, {}};
}

std::optional<double> lire_decimal(std::string_view texte) {
    auto v = config::detail::lire_nombre(texte);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

std::string ecrire_decimal(double valeur) {
    if (!std::isfinite(valeur))
        return std::isnan(valeur) ? "nan" : (valeur > 0 ? "inf" : "-inf");
    // Shortest digits that read back, in scientific form: [-]d[.ddd]e±XX.
    char tampon[64];
    auto [fin, ec] =
        std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific);
    std::string sci(tampon, fin);
    std::string signe;
    if (sci.front() == '-') {
        signe = "-";
        sci.erase(0, 1);
    }
    auto e = sci.find('e');
    int exposant = std::atoi(sci.c_str() + e + 1);
    std::string chiffres = sci.substr(0, e);
    chiffres.erase(std::remove(chiffres.begin(), chiffres.end(), '.'), chiffres.end());
    const int n = static_cast<int>(chiffres.size());

    // Traces: 1e16 gives the digits "1" and exponent 16, so the result is "1e+16"; 0.00001 gives
    // "1" and -5, so the result is "1e-05".
    if (exposant < -4 || exposant >= 16) {
        // Very small or very large: scientific, as the number's shortest form reads.
        std::string r = signe + chiffres.substr(0, 1);
        if (n > 1)
            r += "." + chiffres.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exposant < 0 ? '-' : '+', std::abs(exposant));
        return r + exp;
    }
    std::string entier, fraction;
    // Traces: 0.05 gives the digits "5" and exponent -2, so the result is "0.05"; 1500 gives "15"
    // and 3, padded to "1500" plus ".0"; 12.5 gives "125" and 1, split into "12" and "5".
    if (exposant < 0) {
        entier = "0";
        fraction = std::string(static_cast<std::size_t>(-exposant - 1), '0') + chiffres;
    } else if (exposant + 1 >= n) {
        entier = chiffres + std::string(static_cast<std::size_t>(exposant + 1 - n), '0');
    } else {
        entier = chiffres.substr(0, static_cast<std::size_t>(exposant + 1));
        fraction = chiffres.substr(static_cast<std::size_t>(exposant + 1));
    }
    if (fraction.empty())
        fraction = "0";
    return signe + entier + "." + fraction;
}

}  // namespace ui::nombres
