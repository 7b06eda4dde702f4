// Files offered for a restore, as a USB key or a crafted copy may hold them: any bytes are
// examined, and a file that passes is restored, without a crash, a hang or a leak. A
// refusal is an answer like any other.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "base/config.h"
#include "core/auth.h"
#include "database/db.h"
#include "database/sauvegarde.h"

namespace {

namespace fs = std::filesystem;

const fs::path& maison() {
    static const fs::path chemin = [] {
        fs::path p =
            fs::temp_directory_path() / ("vimarda-fuzz-copie-" + std::to_string(::getpid()));
        config::charger(p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(config::APP_HOME, ec);
        });
        db::init_db();
        auth::assurer_utilisateurs_defaut();
        return p;
    }();
    return chemin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const fs::path fichier = maison() / "offerte.db";
    std::ofstream(fichier, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(taille));
    try {
        sauvegarde::examiner_copie(fichier);
        sauvegarde::restaurer_base(fichier);
    } catch (const std::exception&) {
        // Refused, with a sentence for the user.
    }
    // Restores keep every former store: the folder would fill the disk.
    std::error_code ec;
    fs::remove_all(sauvegarde::dossier_sauvegardes(), ec);
    return 0;
}
