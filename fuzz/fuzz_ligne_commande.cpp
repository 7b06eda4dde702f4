// Command lines as a shell script or a shortcut may pass them: arguments separated by
// NUL bytes, the first one standing for VIMARDA_HOME. Each is read without a crash, a
// hang or a leak.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/ligne_commande.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    std::vector<std::string_view> morceaux;
    std::size_t debut = 0;
    for (std::size_t i = 0; i <= texte.size(); ++i) {
        if (i == texte.size() || texte[i] == '\0') {
            morceaux.emplace_back(texte.data() + debut, i - debut);
            debut = i + 1;
        }
    }
    const std::string home(morceaux.front());
    std::vector<std::string_view> arguments(morceaux.begin() + 1, morceaux.end());
    (void)app::ligne_commande::analyser(arguments, home.c_str());
    return 0;
}
