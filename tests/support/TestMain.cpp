// Shared main of every test binary.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // On a software renderer (the only GL of the machines the tests run on)
    // the renderer takes its cheaper path; the tests draw at full quality
    // unless the caller or a test asks for another.
    ::setenv("VEXARA_QUALITY", "high", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
