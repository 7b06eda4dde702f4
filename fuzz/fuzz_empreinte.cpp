// Stored password values, as another tool or a damaged store may leave them: any text is
// checked without failing. The first line is the password, the rest the stored value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/auth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(data), taille);
    const std::size_t fin_ligne = texte.find('\n');
    const std::string_view mdp = texte.substr(0, fin_ligne);
    const std::string stocke =
        fin_ligne == std::string_view::npos ? std::string() : std::string(texte.substr(fin_ligne + 1));
    (void)auth::verifier_mdp(mdp, std::optional(stocke));
    (void)auth::detail::cle_echec(texte);
    return 0;
}
