#include <gtest/gtest.h>

#include "support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // every test run gets private user, documents and program folders
    testenv::IsolateFolders();
    return RUN_ALL_TESTS();
}
