/*
 * Holds the build-time POS_SOURCE_DIR path in one function-local static.
 */
#include "support/dossiers.h"

namespace test {

const std::filesystem::path& dossier_source() {
    static const std::filesystem::path dossier(POS_SOURCE_DIR);
    return dossier;
}

}  // namespace test
