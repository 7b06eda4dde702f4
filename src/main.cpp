/*
 * Entry point: passes the command line to app::lancer and returns its result.
 */
#include "app/lancement.h"

int main(int argc, char** argv) {
    return app::lancer(argc, argv);
}
