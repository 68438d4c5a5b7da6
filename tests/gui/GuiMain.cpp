// The GUI suite runs on one toolkit instance per process, on Qt's offscreen platform.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::TPlatform platform("Velometra");
    return RUN_ALL_TESTS();
}
