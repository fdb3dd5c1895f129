// A writer that keeps readers out of the store: each job waits for it at
// most about 3 s. Held longer, the run ends as a store it cannot read (6,
// or "unknown_format" from check); let go sooner, the run succeeds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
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
  // Every job started at once under the one lock.
  std::vector<testing::ToolRun> runAll(const std::vector<std::string>& jobs) const {
    std::vector<std::function<testing::ToolRun()>> runs;
    for (const std::string& job : jobs)
      runs.push_back([this, job] { return runJob(job, request, home()); });
    return testing::sideBySide(runs);
  }

 private:
  TempDir home_;
  testing::MessagesPeer peer_{home_.path()};
};

TEST_P(LockedStoreTest, HeldPastTheTimeoutEveryJobGivesUpAfterAbout3s) {
  StoreLock lock(store(), GetParam(), 10min);
  const std::vector<std::string> jobs = {"check", "recent", "threads", "read", "send"};
  const auto runs = runAll(jobs);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::string& job = jobs[i];
    const auto& run = runs[i];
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
  // The jobs that only read go together; send comes after them, under a
  // lock of its own, since the message it records would change their replies.
  const std::vector<std::vector<std::pair<std::string, std::string>>> rounds = {
      {
          {"check", R"({"access":"ready","sending":"ready"})"},
          {"recent", R"({"people":[]})"},
          {"threads", ""},
          {"read", ""},
      },
      {{"send", R"({"confirmed":true,"sent":true})"}},
  };
  for (const auto& jobs : rounds) {
    StoreLock lock(store(), GetParam(), 1s);
    std::vector<std::string> names;
    for (const auto& job : jobs) names.push_back(job.first);
    const auto runs = runAll(names);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const auto& [job, reply] = jobs[i];
      const auto& run = runs[i];
      EXPECT_EQ(run.status, 0) << job;
      EXPECT_EQ(run.err, "") << job;
      if (!reply.empty()) {
        EXPECT_EQ(run.out, reply) << job;
      }
      // It did wait for the lock.
      EXPECT_GE(run.took, 500ms) << job;
    }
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
