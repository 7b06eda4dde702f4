// Shop settings as stored (another tool may have written them): any values are stored
// and laid over the configuration without failing, and amounts still print.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/config.h"
#include "core/settings.h"
#include "database/db.h"

namespace {
std::filesystem::path g_maison;

bool preparer() {
    g_maison =
        std::filesystem::temp_directory_path() / ("vimarda-fuzz-" + std::to_string(::getpid()));
    config::charger(g_maison);
    db::init_db();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_maison, ec);
    });
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    static const bool pret = preparer();
    (void)pret;
    // One value per line, in the order of the keys.
    std::string_view reste(reinterpret_cast<const char*>(data), taille);
    settings::Valeurs valeurs;
    for (const std::string& cle : settings::CLES) {
        const std::size_t fin = reste.find('\n');
        valeurs.emplace_back(cle, std::string(reste.substr(0, fin)));
        if (fin == std::string_view::npos)
            break;
        reste.remove_prefix(fin + 1);
    }
    config::valeurs_par_defaut();
    settings::set_many(valeurs);
    settings::charger_dans_config();
    (void)config::format_prix(1234567.891);
    return 0;
}
