#include "base/texte.h"

#include <utf8proc.h>

namespace texte {

namespace {
bool blanc(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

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

std::size_t longueur(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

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
