#pragma once

#include <filesystem>
#include <optional>

namespace app {

// The whole start-up: configuration and home, store, then the login loop. Returns the
// exit status; a failure before any window prints its message on the error output.
int demarrer(const std::optional<std::filesystem::path>& home = std::nullopt);

}  // namespace app
