#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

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

std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The protocol's schemas and table of exit statuses are installed for the
// host's developers, each as it stands in the source, and nothing more.
TEST(InstallTest, PutsTheProtocolUnderShare) {
  TempDir prefix;
  testing::installInto(prefix.path());
  const std::filesystem::path installed = testing::installedProtocol(prefix.path());
  std::set<std::string> sources, copies;
  for (const auto& entry : std::filesystem::directory_iterator(MSGBRIDGE_PROTOCOL_DIR)) {
    sources.insert(entry.path().filename().string());
    EXPECT_EQ(contentsOf(installed / entry.path().filename()), contentsOf(entry.path()))
        << entry.path().filename();
  }
  for (const auto& entry : std::filesystem::directory_iterator(installed)) {
    copies.insert(entry.path().filename().string());
  }
  EXPECT_EQ(copies, sources);
  EXPECT_TRUE(sources.contains("exit-statuses.json"));
  EXPECT_TRUE(sources.contains("send.request.schema.json"));
}

// Installing over an installed tool puts a new file there, and leaves the old
// one as it was: macOS kills a signed binary rewritten in place. A second
// name for the old file shows which happened.
TEST(InstallTest, InstallingAgainReplacesTheFileRatherThanRewritingIt) {
  TempDir prefix, home;
  const auto tool = testing::installInto(prefix.path());
  // A stale tool: its size differs, so installing copies again.
  std::ofstream(tool, std::ios::binary | std::ios::app) << "stale";
  const std::string stale = contentsOf(tool);
  const auto oldFile = prefix.path() / "old-msgbridge";
  std::filesystem::create_hard_link(tool, oldFile);

  ASSERT_EQ(testing::installInto(prefix.path()), tool);
  EXPECT_EQ(contentsOf(oldFile), stale);
  EXPECT_NE(contentsOf(tool), stale);
  testing::RunOptions options;
  options.tool = tool;
  EXPECT_EQ(testing::runJob("check", "", home.path(), options).status, 0);
}

}  // namespace
}  // namespace msgbridge
