// A writer that keeps readers out of the store: each job waits for it at
// most about 3 s. Held longer, the run ends as a store it cannot read (6,
// or "unknown_format" from check); let go sooner, the run succeeds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/messages_peer.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/store_lock.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ReaderLock;
using testing::runJob;
using testing::StoreFixture;
using testing::StoreLock;
using testing::TempDir;

const std::string request =
    R"({"handle":"+15551234567","handles":["+15551234567"],"text":"hi"})";

// A store in the journal mode the lock needs, with one conversation, and a
// peer playing Messages that records what it is asked to send.
class LockedStoreTest : public ::testing::TestWithParam<ReaderLock> {
 protected:
  LockedStoreTest() {
    auto store = StoreFixture::inHome(home_.path());
    if (GetParam() == ReaderLock::exclusiveWal) store.exec("PRAGMA journal_mode = WAL");
    const auto chat = store.addChat("+15551234567", 45, "iMessage;-;+15551234567");
    store.addMessage(chat, {.text = "Are we still on?", .date = 100});
  }
  std::filesystem::path store() const { return home_ / "Library/Messages/chat.db"; }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  TempDir home_;
  testing::MessagesPeer peer_{home_.path()};
};

TEST_P(LockedStoreTest, HeldPastTheTimeoutEveryJobGivesUpAfterAbout3s) {
  StoreLock lock(store(), GetParam(), 10min);
  for (const std::string job : {"check", "recent", "threads", "read", "send"}) {
    const auto run = runJob(job, request, home());
    if (job == "check") {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, R"({"access":"unknown_format","sending":"ready"})");
    } else {
      EXPECT_EQ(run.status, 6) << job;
      EXPECT_EQ(run.out, "") << job;
    }
    EXPECT_EQ(run.err, "") << job;
    // The wait is the busy timeout, once: well under the run's 150 s limit.
    EXPECT_GE(run.took, 2500ms) << job;
    EXPECT_LT(run.took, 60s) << job;
  }
}

TEST_P(LockedStoreTest, LetGoAfter1sEveryJobSucceeds) {
  const std::vector<std::pair<std::string, std::string>> jobs = {
      {"check", R"({"access":"ready","sending":"ready"})"},
      {"recent", R"({"people":[]})"},
      {"threads", ""},
      {"read", ""},
      {"send", R"({"confirmed":true,"sent":true})"},
  };
  for (const auto& [job, reply] : jobs) {
    StoreLock lock(store(), GetParam(), 1s);
    const auto run = runJob(job, request, home());
    EXPECT_EQ(run.status, 0) << job;
    EXPECT_EQ(run.err, "") << job;
    if (!reply.empty()) {
      EXPECT_EQ(run.out, reply) << job;
    }
    // It did wait for the lock.
    EXPECT_GE(run.took, 500ms) << job;
  }
  const auto read = json::parse(runJob("read", request, home()).out);
  EXPECT_EQ(read["messages"][0]["text"], "Are we still on?");
  EXPECT_EQ(read["messages"][1]["text"], "hi");  // recorded by the peer
}

INSTANTIATE_TEST_SUITE_P(, LockedStoreTest,
                         ::testing::Values(ReaderLock::exclusiveTransaction,
                                           ReaderLock::exclusiveWal),
                         [](const auto& info) {
                           return info.param == ReaderLock::exclusiveTransaction
                                      ? "RollbackJournalExclusiveTransaction"
                                      : "WalExclusiveLockingMode";
                         });

}  // namespace
}  // namespace msgbridge
