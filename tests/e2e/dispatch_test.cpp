#include <gtest/gtest.h>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::runTool;
using testing::TempDir;

// Anything but exactly one known job name ends with status 2, writes
// nothing and reads no input.
TEST(DispatchTest, UnknownCommandsEndWithBadInput) {
  const std::vector<std::vector<std::string>> forms = {
      {}, {""}, {"CHECK"}, {"Check"}, {"check", "extra"}, {"read", "read"}, {"bogus"}, {"check "},
  };
  TempDir home;
  for (const auto& args : forms) {
    auto run = runTool(args, "{}", home.path());
    std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, "") << shown;
  }
}

}  // namespace
}  // namespace msgbridge
