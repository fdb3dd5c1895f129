// The jobs read the store while it is being written, as the Messages app
// writes it: every run succeeds and answers from one committed state.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store/iso_time.h"
#include "support/files.h"
#include "support/live_writer.h"
#include "support/messages_peer.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::fileContents;
using testing::LiveWriter;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

// Transaction t wrote the steady chat's message 2t - 1, sent by the user when t is odd.
json steadyMessage(std::int64_t t) {
  const std::int64_t id = 2 * t - 1;
  return {{"id", id}, {"fromMe", t % 2 == 1}, {"sentAt", isoTime(LiveWriter::dateOf(id))},
          {"text", LiveWriter::textOf(id)}, {"attachment", false}};
}

// What read gives for the steady chat after t transactions.
json readAfter(std::int64_t t, std::int64_t limit) {
  json messages = json::array();
  for (std::int64_t k = std::max<std::int64_t>(1, t - limit + 1); k <= t; ++k) {
    messages.push_back(steadyMessage(k));
  }
  return {{"messages", messages}, {"unreadable", 0}};
}

// The latest message of person i's chat after t transactions, if it has one.
std::optional<std::int64_t> latestOfPerson(std::int64_t i, std::int64_t t) {
  if (t < 4 * i - 3) return std::nullopt;
  return 2 * std::min(4 * i, t);
}

// What threads gives for one handle after t transactions.
json threadAfter(const std::string& handle, std::int64_t t) {
  std::optional<std::int64_t> latest;
  bool fromMe = true;
  if (handle == LiveWriter::steady) {
    if (t > 0) latest = 2 * t - 1;
    fromMe = t % 2 == 1;
  } else {
    latest = latestOfPerson(std::stoll(handle.substr(8)), t);
  }
  if (!latest) {
    return {{"handle", handle}, {"name", nullptr}, {"lastAt", nullptr},
            {"lastFromMe", nullptr}, {"lastId", nullptr}};
  }
  return {{"handle", handle}, {"name", nullptr}, {"lastAt", isoTime(LiveWriter::dateOf(*latest))},
          {"lastFromMe", fromMe}, {"lastId", *latest}};
}

// What recent gives after t transactions: every chat has a message the user
// sent (the steady one from the first), newest first, at most 60.
json recentAfter(std::int64_t t) {
  std::vector<std::pair<std::int64_t, std::string>> latest;
  if (t > 0) latest.emplace_back(2 * t - 1, std::string(LiveWriter::steady));
  for (std::int64_t i = 1; latestOfPerson(i, t); ++i) {
    latest.emplace_back(*latestOfPerson(i, t), LiveWriter::person(i));
  }
  std::sort(latest.rbegin(), latest.rend());
  json people = json::array();
  for (const auto& [message, handle] : latest) {
    if (people.size() == 60) break;
    people.push_back({{"handle", handle}, {"name", nullptr},
                      {"lastAt", isoTime(LiveWriter::dateOf(message))}});
  }
  return {{"people", people}};
}

// Whether the reply is what some number of transactions in [from, to] gives.
template <typename Expected>
bool someStateGives(const json& reply, std::int64_t from, std::int64_t to, Expected expected) {
  for (std::int64_t t = from; t <= to; ++t) {
    if (expected(t) == reply) return true;
  }
  return false;
}

// A WAL store with the steady chat, written by a live writer.
class LiveStoreTest : public ::testing::Test {
 protected:
  LiveStoreTest() {
    auto fixture = StoreFixture::inHome(home_.path());
    fixture.exec("PRAGMA journal_mode = WAL");
    const std::string steady(LiveWriter::steady);
    // The writer adds the steady chat's messages to chat 1.
    EXPECT_EQ(fixture.addChat(steady, 45, LiveWriter::guidOf(steady)), 1);
  }
  std::filesystem::path store() const { return home_ / "Library/Messages/chat.db"; }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  TempDir home_;
};

TEST_F(LiveStoreTest, EveryRunAnswersFromACommittedState) {
  testing::MessagesPeer peer(home(), {.record = testing::Record::nothing});
  LiveWriter writer(store());
  while (writer.committed() < 40 && writer.healthy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::int64_t started = writer.committed();
  int runs = 0;
  int overlapped = 0;  // runs during which the writer committed
  for (int round = 0; round < 10; ++round) {
    // A run sees at least what was committed before it started, and at
    // most what was begun before it ended.
    auto expectState = [&](const char* job, const std::string& request, auto expected) {
      const std::int64_t from = writer.committed();
      const auto run = runJob(job, request, home());
      const std::int64_t to = writer.begun();
      ++runs;
      if (to > from) ++overlapped;
      ASSERT_EQ(run.status, 0) << job;
      EXPECT_EQ(run.err, "") << job;
      const json reply = json::parse(run.out, nullptr, false);
      EXPECT_TRUE(someStateGives(reply, from, to, expected))
          << job << " after " << from << " to " << to << " transactions: " << run.out;
    };
    expectState("read", R"({"handle":"+15551234567","limit":40})",
                [](std::int64_t t) { return readAfter(t, 40); });
    expectState("recent", R"({"limit":60})", recentAfter);
    // The steady chat, the first person's, the newest one's and one to come.
    const std::int64_t newest = (writer.committed() + 3) / 4;
    for (const std::string& handle :
         {std::string(LiveWriter::steady), LiveWriter::person(1), LiveWriter::person(newest),
          LiveWriter::person(newest + 3)}) {
      // Each handle is its own statement, so each may see a later state.
      expectState("threads", json{{"handles", {handle}}}.dump(), [&](std::int64_t t) {
        return json{{"threads", {threadAfter(handle, t)}}};
      });
    }
    const auto check = runJob("check", "", home());
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, R"({"access":"ready","sending":"ready"})");
  }
  // The writer sends in the steady chat every other transaction, so a send
  // is confirmed by whatever it writes next.
  const auto send = runJob("send", R"({"handle":"+15551234567","text":"hi"})", home());
  EXPECT_EQ(send.status, 0);
  EXPECT_EQ(send.out, R"({"confirmed":true,"sent":true})");
  EXPECT_EQ(peer.sends(), (std::vector<std::pair<std::string, std::string>>{
                              {LiveWriter::guidOf(LiveWriter::steady), "hi"}}));

  EXPECT_TRUE(writer.healthy());
  // The store really was written all along, and while the tool read it.
  EXPECT_GT(writer.committed(), started + runs);
  EXPECT_GT(overlapped, runs / 2);
}

// Rows the writer committed but nobody has copied into the store yet are
// read from the WAL.
TEST(WalTest, RowsOnlyInTheWalAreRead) {
  TempDir home;
  StoreFixture::inHome(home.path());
  auto writer = StoreFixture::inHome(home.path(), "");
  writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  const std::string ada = "ada@example.org";
  const auto chat = writer.addChat(ada, 45, "iMessage;-;" + ada);
  const std::int64_t now = storeNow();
  const auto first =
      writer.addMessage(chat, {.text = "only in the WAL 1", .date = now - 2000000000});
  const auto second =
      writer.addMessage(chat, {.text = "only in the WAL 2", .date = now - 1000000000, .fromMe = 1});

  const auto store = home / "Library/Messages/chat.db";
  ASSERT_EQ(fileContents(store).find("only in the WAL"), std::string::npos);
  ASSERT_NE(fileContents(store.string() + "-wal").find("only in the WAL"), std::string::npos);

  const json message1 = {{"id", first}, {"fromMe", false}, {"sentAt", isoTime(now - 2000000000)},
                         {"text", "only in the WAL 1"}, {"attachment", false}};
  const json message2 = {{"id", second}, {"fromMe", true}, {"sentAt", isoTime(now - 1000000000)},
                         {"text", "only in the WAL 2"}, {"attachment", false}};
  EXPECT_EQ(json::parse(runJob("read", R"({"handle":"ada@example.org"})", home.path()).out),
            (json{{"messages", {message1, message2}}, {"unreadable", 0}}));
  EXPECT_EQ(json::parse(runJob("threads", R"({"handles":["ada@example.org"]})", home.path()).out),
            (json{{"threads",
                   {{{"handle", ada}, {"name", nullptr}, {"lastAt", isoTime(now - 1000000000)},
                     {"lastFromMe", true}, {"lastId", second}}}}}));
  EXPECT_EQ(json::parse(runJob("recent", "{}", home.path()).out),
            (json{{"people", {{{"handle", ada}, {"name", nullptr},
                               {"lastAt", isoTime(now - 1000000000)}}}}}));

  // Messages records the sent text in the WAL too; the send sees it there.
  testing::MessagesPeer peer(home.path());
  const auto send = runJob("send", R"({"handle":"ada@example.org","text":"hi"})", home.path());
  EXPECT_EQ(send.status, 0);
  EXPECT_EQ(send.out, R"({"confirmed":true,"sent":true})");
  EXPECT_EQ(fileContents(store).find("only in the WAL"), std::string::npos);
}

}  // namespace
}  // namespace msgbridge
