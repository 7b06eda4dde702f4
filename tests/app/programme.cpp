/*
 * Gives tests the built program's path, fixed at compile time by VIMARDA_EXE.
 */
#include "programme.h"

namespace test {

const char* executable_vimarda() {
    return VIMARDA_EXE;
}

}  // namespace test
