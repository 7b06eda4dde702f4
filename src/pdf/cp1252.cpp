/*
 * Converts UTF-8 to Windows-1252 bytes one character at a time. decoder reads and checks one
 * sequence, octet_de maps its code point to a single byte, and vers_cp1252 joins them, writing
 * exactly one byte per decoded character or rejected byte.
 */
#include "pdf/cp1252.h"

#include <array>
#include <cstdint>

namespace pdf {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where Windows-1252 defines no character.
constexpr std::array<char32_t, 32> HAUT = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char octet_de(char32_t cp) {
    if (cp == 0)
        return '?';  // libharu would end the string there
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    if (cp == 0x202F)
        return static_cast<char>(0xA0);
    // Linear search where the entry at index i stands for byte 0x80 + i, so a match at index 3
    // yields 0x83; zero entries never match.
    for (std::size_t i = 0; i < HAUT.size(); ++i)
        if (HAUT[i] != 0 && HAUT[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when malformed.
std::size_t decoder(std::string_view s, std::size_t i, char32_t& cp) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto suite = static_cast<unsigned char>(s[i + k]);
        if ((suite & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (suite & 0x3F);
    }
    // Indexed by sequence length; a value under its length's minimum is an overlong form, e.g. C0
    // 80 decodes to 0 and is rejected.
    static constexpr char32_t MINIMUM[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MINIMUM[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string vers_cp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        std::size_t n = decoder(utf8, i, cp);
        // A rejected byte becomes one '?' and decoding resumes at the next byte, so a truncated
        // sequence gives one '?' per byte.
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out += octet_de(cp);
            i += n;
        }
    }
    return out;
}

}  // namespace pdf
