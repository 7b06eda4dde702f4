/*
 * UTF-8 text helpers built on utf8proc. Case mapping walks the text one code point at a time
 * through a shared transformer. The search key runs utf8proc_map over a text first made valid by
 * utf8_sur. Length and truncation count lead bytes without decoding anything. A byte that does not
 * decode is copied as it is by the case mappers, becomes U+FFFD in utf8_sur, and counts in
 * longueur only when it is not a continuation byte.
 */
#include "base/texte.h"

#include <utf8proc.h>

#include <cstdlib>
#include <utility>

namespace texte {

namespace {
// Only the six ASCII blanks count; a non-breaking space is not trimmed and makes est_blanc false.
bool blanc(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Maps each decoded code point to exactly one code point through f, so the output has as many code
// points as the input. A byte that fails to decode is copied alone, and decoding resumes at the
// next byte.
template <class F>
std::string transformer(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        if (n <= 0) {  // not UTF-8: keep the byte
            out += s[i++];
            continue;
        }
        utf8proc_uint8_t buf[4];
        auto m = utf8proc_encode_char(f(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
        i += static_cast<std::size_t>(n);
    }
    return out;
}
}  // namespace

std::string trim(std::string_view s) {
    while (!s.empty() && blanc(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blanc(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

bool est_blanc(std::string_view s) {
    for (char c : s)
        if (!blanc(c))
            return false;
    return true;
}

std::string minuscules(std::string_view s) {
    return transformer(s, utf8proc_tolower);
}
std::string majuscules(std::string_view s) {
    return transformer(s, utf8proc_toupper);
}

std::string minuscules_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {
// Letters that Unicode does not decompose but that French readers take as two letters
// or as their base letter.
constexpr std::pair<std::string_view, std::string_view> LETTRES_LIEES[] = {
    {"œ", "oe"}, {"æ", "ae"}, {"ø", "o"}, {"ł", "l"}, {"đ", "d"}, {"ı", "i"}, {"ħ", "h"},
};
}  // namespace

std::string replier(std::string_view s) {
    // Malformed bytes become U+FFFD so that utf8proc_map accepts the text; NUL is a
    // control character the fold strips anyway.
    std::string source = utf8_sur(s);
    utf8proc_uint8_t* brut = nullptr;
    const auto options = static_cast<utf8proc_option_t>(
        UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK |
        UTF8PROC_LUMP | UTF8PROC_IGNORE | UTF8PROC_STRIPCC);
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(source.data()),
                          static_cast<utf8proc_ssize_t>(source.size()), &brut, options);
    // A negative result is an error code; the fallback only lower-cases the text and keeps its
    // accents.
    if (n < 0)
        return minuscules(source);
    std::string plie(reinterpret_cast<const char*>(brut), static_cast<std::size_t>(n));
    // utf8proc_map allocates the result with malloc; it is copied out and then released here.
    std::free(brut);
    // A folded text with none of these bytes is returned without scanning the table.
    if (plie.find_first_of("\xC3\xC4\xC5") == std::string::npos)
        return plie;
    // The table needs lower-case letters only, because case folding has already turned "Œ" into
    // "œ". Each search resumes after the inserted replacement, so "œœ" becomes "oeoe".
    for (const auto& [lettre, remplacement] : LETTRES_LIEES) {
        for (auto pos = plie.find(lettre); pos != std::string::npos;
             pos = plie.find(lettre, pos + remplacement.size()))
            plie.replace(pos, lettre.size(), remplacement);
    }
    return plie;
}

// Counts every byte that is not a continuation byte (10xxxxxx): "Câble" is 6 bytes and 5 code
// points.
std::size_t longueur(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Cuts at the lead byte of code point n+1. With "été" and n = 1, the lead at byte 0 makes the
// count 1. The lead at byte 2 then finds the count equal to n, so the first 2 bytes, "é", are
// returned. With n = 0 the result is empty.
std::string tronquer(std::string_view s, std::size_t n) {
    std::size_t compte = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (compte == n)
                return std::string(s.substr(0, i));
            ++compte;
        }
    }
    return std::string(s);
}

std::string utf8_sur(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\0') {
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        // Each bad byte is replaced on its own, so a broken two-byte sequence gives two U+FFFD.
        if (n <= 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for the one byte that starts no character
            ++i;
            continue;
        }
        out.append(s.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

}  // namespace texte
