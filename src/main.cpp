#include "app/demarrage.h"

int main() {
    return app::demarrer();
}
