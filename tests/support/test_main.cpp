// The tests' main: GoogleTest's, and a failing test's temporary folders
// kept for a look.
#include <gtest/gtest.h>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  msgbridge::testing::TempDir::keepWhen([] { return ::testing::Test::HasFailure(); });
  return RUN_ALL_TESTS();
}
