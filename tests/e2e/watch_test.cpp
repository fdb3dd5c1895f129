#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "store/iso_time.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::RunningTool;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;
using namespace std::chrono_literals;

constexpr const char* ada = "+15551234567";

// A store a test writes to while a watch reads it, in the WAL mode Messages
// keeps it in.
struct LiveStore {
  TempDir home;
  StoreFixture store = StoreFixture::inHome(home.path());
  std::int64_t chat = store.addChat(ada);
  LiveStore() { store.exec("PRAGMA journal_mode = WAL"); }
  std::int64_t say(const std::string& text, std::int64_t inChat = 0) {
    return store.addMessage(inChat != 0 ? inChat : chat, {.text = text, .date = storeNow()});
  }
};

json next(RunningTool& watch, std::chrono::milliseconds wait = 10s) {
  const std::optional<std::string> line = watch.line(wait);
  if (!line) return nullptr;
  return json::parse(*line);
}

// The ids of the next count messages a watch gives, up to the "newer" that
// follows the last of them (a message written in pieces comes once whole,
// after a "newer" that holds it back).
std::vector<std::int64_t> batchOf(RunningTool& watch, std::size_t count = 1,
                                  std::string* newer = nullptr, std::string* handle = nullptr) {
  std::vector<std::int64_t> ids;
  for (json line = next(watch); !line.is_null(); line = next(watch)) {
    if (line.contains("newer")) {
      if (newer != nullptr) *newer = line["newer"];
      if (ids.size() >= count) return ids;
      continue;
    }
    ids.push_back(line["message"]["id"]);
    if (handle != nullptr) *handle = line["handle"];
  }
  ADD_FAILURE() << "no newer came after " << ids.size() << " messages";
  return ids;
}

// A host's loop: one watch, told of each new message of a one-to-one
// conversation at once; stopped, it starts again from the last "newer" it
// gave and gives what came meanwhile, once; it ends when its reader goes.
TEST(WatchTest, GivesWhatIsRecordedAndGoesOnFromItsLastNewer) {
  LiveStore live;
  live.say("before the watch");
  std::string kept;
  {
    RunningTool watch({"watch"}, "{}", live.home.path());
    const json first = next(watch);
    ASSERT_TRUE(first.contains("newer")) << first;
    kept = first["newer"];
    const std::int64_t hello = live.say("hello");
    live.say("in a group", live.store.addChat("chat123", 43));
    std::string handle;
    EXPECT_EQ(batchOf(watch, 1, &kept, &handle), std::vector<std::int64_t>{hello});
    EXPECT_EQ(handle, ada);
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.wait(), 0);
  }
  const std::int64_t a = live.say("while stopped"), b = live.say("and again");
  RunningTool watch({"watch"}, json{{"newer", kept}}.dump(), live.home.path());
  EXPECT_EQ(next(watch)["newer"], kept);
  EXPECT_EQ(batchOf(watch, 2, &kept), (std::vector<std::int64_t>{a, b}));
  const std::int64_t c = live.say("live");
  EXPECT_EQ(batchOf(watch, 1, &kept), std::vector<std::int64_t>{c});
  watch.closeOutput();
  EXPECT_EQ(watch.wait(3s), 0) << "noticed its reader gone";
}

// With "handles", only those conversations, named as asked, those begun
// while it runs among them.
TEST(WatchTest, WatchesOnlyTheHandlesAsked) {
  LiveStore live;
  const std::int64_t bob = live.store.addChat("+15559876543");
  RunningTool watch({"watch"}, R"({"handles":["+1 (555) 123-4567"]})", live.home.path());
  ASSERT_TRUE(next(watch).contains("newer"));
  live.say("not asked for", bob);
  const std::int64_t mine = live.say("asked for");
  std::string handle;
  EXPECT_EQ(batchOf(watch, 1, nullptr, &handle), std::vector<std::int64_t>{mine});
  EXPECT_EQ(handle, "+1 (555) 123-4567");
  const std::int64_t begun = live.say("a new chat", live.store.addChat(ada, 45));
  EXPECT_EQ(batchOf(watch), std::vector<std::int64_t>{begun});
}

// With "details" a tapback on an earlier message comes as a "changed"
// line with the message as it is now; with "files" each message lists its
// files; a message scheduled to go out is given once its time has come.
TEST(WatchTest, ChangesFilesAndScheduledMessages) {
  LiveStore live;
  const std::int64_t old = live.say("an earlier message");
  live.store.exec("UPDATE message SET guid = 'earlier' WHERE ROWID = " + std::to_string(old));
  RunningTool watch({"watch"}, R"({"details":true,"files":true})", live.home.path());
  ASSERT_TRUE(next(watch).contains("newer"));

  const std::int64_t tapback = live.store.addMessage(
      live.chat, {.text = "Loved", .date = storeNow(), .associatedType = 2000});
  live.store.exec("UPDATE message SET associated_message_guid = 'p:0/earlier' WHERE ROWID = " +
                  std::to_string(tapback));
  json changed;
  for (json line = next(watch); !line.is_null() && changed.is_null(); line = next(watch)) {
    ASSERT_FALSE(line.contains("message")) << "a tapback is no message: " << line;
    if (line.contains("changed")) changed = line;
  }
  ASSERT_FALSE(changed.is_null());
  EXPECT_EQ(changed["changed"]["id"], old);
  EXPECT_EQ(changed["changed"]["reactions"][0]["kind"], "love");
  EXPECT_EQ(changed["handle"], ada);

  const std::int64_t later = live.store.addMessage(
      live.chat, {.text = "sent later", .date = storeNow() + 1500000000, .fromMe = 1,
                  .scheduleType = 2});
  const std::int64_t photo = live.say("\uFFFC");
  live.store.addAttachment(photo);
  json given;
  for (json line = next(watch); !line.is_null(); line = next(watch)) {
    if (line.contains("message") && line["message"]["id"] == photo) given = line;
    if (!given.is_null() && line.contains("newer")) break;
  }
  ASSERT_FALSE(given.is_null());
  EXPECT_EQ(given["message"]["files"].size(), 1u);
  // Its time comes; Messages writes its row as it sends it.
  std::this_thread::sleep_for(1600ms);
  live.store.exec("UPDATE message SET is_sent = 1 WHERE ROWID = " + std::to_string(later));
  EXPECT_EQ(batchOf(watch), std::vector<std::int64_t>{later});
}

// "once" gives what was recorded since the cursor and ends.
TEST(WatchTest, OnceGivesWhatCameSinceAndEnds) {
  LiveStore live;
  const testing::ToolRun start = runJob("watch", R"({"once":true})", live.home.path());
  ASSERT_EQ(start.status, 0);
  const std::string cursor = json::parse(start.out.substr(0, start.out.find('\n')))["newer"];
  const std::int64_t a = live.say("one"), b = live.say("two");
  const testing::ToolRun caught =
      runJob("watch", json{{"newer", cursor}, {"once", true}}.dump(), live.home.path());
  ASSERT_EQ(caught.status, 0);
  std::vector<std::int64_t> ids;
  std::string last;
  for (std::size_t at = 0; at < caught.out.size();) {
    const std::size_t end = caught.out.find('\n', at);
    const json line = json::parse(caught.out.substr(at, end - at));
    if (line.contains("message")) ids.push_back(line["message"]["id"]);
    last = line.dump();
    at = end + 1;
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{a, b}));
  EXPECT_TRUE(json::parse(last).contains("newer")) << "the last line is a newer";
}

// Bad requests end with 2 before any line.
TEST(WatchTest, BadRequestsEndBeforeAnyLine) {
  LiveStore live;
  const json read =
      json::parse(runJob("read", R"({"handle":"+15551234567","page":""})", live.home.path()).out);
  for (const std::string& request :
       {std::string(R"({"handles":"+15551234567"})"), std::string(R"({"handles":[]})"),
        std::string(R"({"handles":["12"]})"), std::string(R"({"newer":5})"),
        std::string(R"({"newer":""})"), std::string(R"({"newer":"02"})"),
        json{{"newer", read["newer"]}}.dump(), std::string("[1]")}) {
    const testing::ToolRun run = runJob("watch", request, live.home.path());
    EXPECT_EQ(run.status, 2) << request;
    EXPECT_EQ(run.out, "") << request;
  }
}

// Waiting, a watch holds no read transaction: Messages' checkpoint that
// truncates the WAL goes through, and the watch goes on after it.
TEST(WatchTest, MessagesCheckpointsWhileAWatchWaits) {
  LiveStore live;
  RunningTool watch({"watch"}, "{}", live.home.path());
  ASSERT_TRUE(next(watch).contains("newer"));
  const std::int64_t a = live.say("one");
  EXPECT_EQ(batchOf(watch), std::vector<std::int64_t>{a});
  std::this_thread::sleep_for(300ms);
  const Rows result = testing::openedAt(live.store.file()).must("SELECT 1");  // readable
  (void)result;
  live.store.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const auto wal = std::filesystem::path(live.store.file().string() + "-wal");
  EXPECT_EQ(std::filesystem::file_size(wal), 0u) << "the checkpoint truncated the WAL";
  const std::int64_t b = live.say("after the checkpoint");
  EXPECT_EQ(batchOf(watch), std::vector<std::int64_t>{b});
}

// The store replaced at its path: by a copy of itself the watch goes on;
// by another store it ends with 10.
TEST(WatchTest, AReplacedStoreIsFollowedOrTold) {
  LiveStore live;
  live.say("first");
  RunningTool watch({"watch"}, "{}", live.home.path());
  ASSERT_TRUE(next(watch).contains("newer"));
  const auto file = live.store.file();
  live.store.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  std::filesystem::copy_file(file, file.string() + ".copy");
  std::filesystem::rename(file.string() + ".copy", file);
  {
    StoreFixture copy(file, "");
    const std::int64_t after =
        copy.addMessage(live.chat, {.text = "in the copy", .date = storeNow()});
    EXPECT_EQ(batchOf(watch), std::vector<std::int64_t>{after});
    copy.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // A restore puts the store in place without the files of the one before.
  for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(file.string() + side);

  TempDir other;
  StoreFixture another(other / "chat.db");
  another.addMessage(another.addChat(ada), {.text = "elsewhere", .date = storeNow()});
  std::filesystem::rename(other / "chat.db", file);
  for (std::optional<std::string> line = watch.line(3s); line; line = watch.line(3s)) {
    ADD_FAILURE() << "after another store: " << *line;
  }
  EXPECT_EQ(watch.wait(10s), 10);
}

}  // namespace
}  // namespace msgbridge
