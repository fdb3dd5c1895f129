#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/installation.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::TempDir;

// What `cmake --install` gives is a tool that runs from where it was put.
TEST(InstallTest, TheInstalledToolAnswersCheck) {
  TempDir prefix, home;
  const auto tool = testing::installInto(prefix.path());
  testing::RunOptions options;
  options.tool = tool;
  const auto run = testing::runJob("check", "", home.path(), options);
  ASSERT_EQ(run.status, 0) << tool;
  const json reply = json::parse(run.out, nullptr, false);
  EXPECT_EQ(reply["access"], "no_messages");
  // Whatever the automation permission is here, it is one of the four answers.
  const json answers = {"ready", "ask", "off", "unknown"};
  EXPECT_NE(std::find(answers.begin(), answers.end(), reply["sending"]), answers.end()) << run.out;
  EXPECT_EQ(reply.size(), 2u) << run.out;
}

}  // namespace
}  // namespace msgbridge
