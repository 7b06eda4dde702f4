#include <gtest/gtest.h>

#include <cstdlib>

// Start-up tests run the real program function; any window it would open stays
// off screen.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
