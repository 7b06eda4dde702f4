#pragma once

namespace app {

// The program as started from a shell or a menu: reads the command line (help, version,
// home folder, demo store), refuses a second program on the same home, then runs
// demarrer. Returns the exit status: 0, 1 for a failed or refused start, 2 for a wrong
// command line.
int lancer(int argc, char** argv);

// The text shown when another program holds the home.
inline constexpr const char* DEJA_OUVERT = "Vimarda est déjà ouvert sur ce poste.";

}  // namespace app
