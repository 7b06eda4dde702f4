// Texts bound for documents: any bytes become valid UTF-8 without NUL, then the
// single-byte text the PDF fonts draw.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/texte.h"
#include "pdf/cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string_view brut(reinterpret_cast<const char*>(data), taille);
    const std::string sur = texte::utf8_sur(brut);
    if (sur.find('\0') != std::string::npos || texte::utf8_sur(sur) != sur)
        std::abort();  // not valid UTF-8 after all
    (void)pdf::vers_cp1252(brut);
    (void)pdf::vers_cp1252(sur);
    (void)texte::tronquer(sur, taille % 40);
    (void)texte::minuscules(brut);
    return 0;
}
