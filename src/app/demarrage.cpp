#include "app/demarrage.h"

#include <exception>
#include <iostream>

#include "config.h"
#include "database/db.h"

namespace app {

int demarrer(const std::optional<std::filesystem::path>& home) {
    try {
        config::charger(home);
        db::init_db();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace app
