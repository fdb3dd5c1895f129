#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/files.h"
#include "support/messages_peer.h"
#include "support/run_tool.h"
#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/store_states.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::fileContents;
using testing::Input;
using testing::MessagesPeer;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

std::string reply(std::string_view access, std::string_view sending) {
  return R"({"access":")" + std::string(access) + R"(","sending":")" + std::string(sending) +
         "\"}";
}

TEST(CheckTest, ReportsTheStoreState) {
  using Make = std::function<void(const std::filesystem::path& home)>;
  const auto messages = [](const std::filesystem::path& home) {
    return home / "Library/Messages";
  };
  auto withSchema = [](const std::string& from, const std::string& to) -> Make {
    return [=](const std::filesystem::path& home) {
      StoreFixture::inHome(home, testing::schemaWith(from, to));
    };
  };
  const std::vector<std::pair<Make, std::string_view>> cases = {
      {[](auto&) {}, "no_messages"},
      {testing::unreadableStore, "needs_access"},
      {[&](auto& home) {
         std::filesystem::create_directories(messages(home));
         std::filesystem::create_symlink("chat.db", messages(home) / "chat.db");  // ELOOP
       },
       "needs_access"},
      {withSchema("cache_has_attachments INTEGER DEFAULT 0,", ""), "unknown_format"},
      {withSchema("chat_identifier", "CHAT_IDENTIFIER"), "unknown_format"},
      {[&](auto& home) {
         std::filesystem::create_directories(messages(home));
         std::ofstream(messages(home) / "chat.db").flush();
       },
       "unknown_format"},
      {[&](auto& home) {
         std::filesystem::create_directories(messages(home));
         std::ofstream(messages(home) / "chat.db") << "SQLite format 3" << std::string(5000, '?');
       },
       "unknown_format"},
      {[](auto& home) { StoreFixture::inHome(home); }, "ready"},
  };
  for (const auto& [make, access] : cases) {
    TempDir home;
    make(home.path());
    auto run = runJob("check", "", home.path());
    EXPECT_EQ(run.status, 0) << access;
    EXPECT_EQ(run.out, reply(access, "unknown"));
    EXPECT_EQ(run.err, "");
  }
}

TEST(CheckTest, NamesThePeersPermissionAnswer) {
  const std::vector<std::pair<std::optional<std::string>, std::string_view>> answers = {
      {R"({"status":0})", "ready"},
      {R"({"status":-1744})", "ask"},
      {R"({"status":-1743})", "off"},
      {R"({"status":-600})", "unknown"},
      {R"({"status":1})", "unknown"},
      {R"({"status":4294967296})", "unknown"},
      {R"({"status":"0"})", "unknown"},
      {R"({"status":0.5})", "unknown"},
      {R"({})", "unknown"},
      {R"([0])", "unknown"},
      {"not json", "unknown"},
      {std::nullopt, "unknown"},  // the peer hangs up without answering
  };
  for (const auto& [answer, sending] : answers) {
    TempDir home;
    StoreFixture::inHome(home.path());
    MessagesPeer peer(home.path(), {.permission = answer});
    auto run = runJob("check", "", home.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, reply("ready", sending)) << answer.value_or("(none)");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], nlohmann::json::parse(
                                      R"({"op":"permission","target":"com.apple.MobileSMS",)"
                                      R"("eventClass":707406378,"eventID":707406378,)"
                                      R"("askUserIfNeeded":false})"));
  }
}

TEST(CheckTest, WithoutAPeerSendingIsUnknown) {
  TempDir home;
  StoreFixture::inHome(home.path());
  auto run = runJob("check", "", home.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, reply("ready", "unknown"));
}

TEST(CheckTest, IgnoresItsInputAndLeavesTheStoreAlone) {
  TempDir home;
  const auto store = StoreFixture::inHome(home.path()).file();
  const std::string before = fileContents(store);
  const auto modified = std::filesystem::last_write_time(store);
  MessagesPeer peer(home.path(), {.permission = R"({"status":-1743})"});

  EXPECT_EQ(runJob("check", "this is not json", home.path()).out, reply("ready", "off"));
  auto leftOpen = runJob("check", "", home.path(), {.input = Input::leftOpen});
  EXPECT_EQ(leftOpen.status, 0);
  EXPECT_EQ(leftOpen.out, reply("ready", "off"));

  EXPECT_EQ(fileContents(store), before);
  EXPECT_EQ(std::filesystem::last_write_time(store), modified);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(store.parent_path())) {
    files.push_back(entry.path().filename());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"automation.sock", "chat.db"}));
}

TEST(CheckTest, AReplyThatCannotBeWrittenEndsWithStatusOne) {
  TempDir home;
  auto run = runJob("check", "", home.path(), {.output = testing::Output::full});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace msgbridge
