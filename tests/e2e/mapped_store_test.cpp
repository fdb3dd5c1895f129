#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <stop_token>
#include <thread>

#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

std::int64_t fileSize(const std::filesystem::path& file) {
  struct stat info{};
  return ::stat(file.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// recent reads the store through a memory map, where a page
// touched past the end of a file that shrank is a SIGBUS, not an error. So
// every job runs again and again while another connection keeps adding and
// deleting messages in the conversations it reads, with auto-vacuum, so that
// checkpoints truncate the file, and checkpoints in every mode: every run
// must end with status 0 and a reply.
TEST(MappedStoreTest, JobsLastThroughWritesCheckpointsAndAShrinkingStore) {
  TempDir home;
  const std::filesystem::path file = home / "Library/Messages/chat.db";
  std::int64_t ada = 0;
  {
    // auto_vacuum must be set before the first table.
    StoreFixture store(file, "");
    store.exec("PRAGMA auto_vacuum=FULL; PRAGMA journal_mode=WAL;");
    store.exec(testing::storeSchema);
    ada = store.addChat("+15551234567");
    const std::int64_t grace = store.addChat("grace@example.com");
    const std::int64_t start = storeNow() - 86400 * std::int64_t{1000000000};
    store.exec("BEGIN");
    for (int i = 0; i < 300; ++i) {
      const std::string text = "message " + std::to_string(i) + std::string(200, '.');
      store.addMessage(i % 2 ? ada : grace, {.text = text, .date = start + i, .fromMe = i % 3 == 0});
    }
    store.exec("COMMIT");
  }

  std::atomic<int> rounds{0}, shrinks{0};
  // Stopped and joined however the test ends.
  std::jthread writer([&](std::stop_token stop) {
    StoreFixture store(file, "");
    const int modes[] = {SQLITE_CHECKPOINT_PASSIVE, SQLITE_CHECKPOINT_FULL,
                         SQLITE_CHECKPOINT_RESTART, SQLITE_CHECKPOINT_TRUNCATE};
    for (int round = 0; !stop.stop_requested(); ++round) {
      // Enough pages that deleting them shrinks the file by a good part.
      const std::string id = std::to_string(round);
      store.exec(
          "BEGIN;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
          " INSERT INTO message (guid, text, date, is_from_me)"
          " SELECT 'churn-" + id + "-' || i, hex(zeroblob(1500)), " +
          std::to_string(storeNow()) + " + i, i % 2 FROM n;"
          "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
          " SELECT " + std::to_string(ada) + ", ROWID, date FROM message"
          " WHERE guid LIKE 'churn-%';"
          "COMMIT;");
      int logged = 0, copied = 0;
      sqlite3_wal_checkpoint_v2(store.db(), nullptr, modes[round % 4], &logged, &copied);
      const std::int64_t before = fileSize(file);
      store.exec(
          "BEGIN;"
          "DELETE FROM chat_message_join WHERE message_id IN"
          " (SELECT ROWID FROM message WHERE guid LIKE 'churn-%');"
          "DELETE FROM message WHERE guid LIKE 'churn-%';"
          "COMMIT;");
      sqlite3_wal_checkpoint_v2(store.db(), nullptr, modes[(round + 1) % 4], &logged, &copied);
      if (fileSize(file) < before) ++shrinks;
      ++rounds;
    }
  });

  const std::pair<const char*, const char*> jobs[] = {
      {"recent", R"({"limit":60})"},
      {"threads", R"({"handles":["+15551234567","grace@example.com"]})"},
      {"read", R"({"handle":"+15551234567","limit":40})"},
      {"check", ""},
  };
  // Every job again and again, until each has run five times and the file
  // has shrunk under the runs once a run or more; should that take over a
  // minute, the expectations below tell what was missing.
  const int shrunkBefore = shrinks.load();
  const auto enough = [&](int runs) { return runs >= 20 && shrinks.load() - shrunkBefore >= 20; };
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int runs = 0;
  while (!enough(runs) && std::chrono::steady_clock::now() < until) {
    const auto& [job, request] = jobs[runs % std::size(jobs)];
    auto run = runJob(job, request, home.path());
    ASSERT_EQ(run.status, 0) << job << ", run " << runs << ": " << run.err;
    EXPECT_TRUE(json::accept(run.out)) << job << ": " << run.out;
    ++runs;
  }
  writer.request_stop();
  writer.join();
  // The hazard was there: the file shrank again and again under the runs.
  EXPECT_GE(runs, 20);
  EXPECT_GT(rounds.load(), 10);
  EXPECT_GE(shrinks.load() - shrunkBefore, 20);
}

}  // namespace
}  // namespace msgbridge
