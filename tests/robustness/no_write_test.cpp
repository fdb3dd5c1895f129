// The tool writes no file: no job, on any way it ends, changes anything
// under the home folder, the store above all (its bytes and modification
// time), nor makes or removes a file there even for a moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/database.h"
#include "support/files.h"
#include "support/messages_peer.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/store_states.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace msgbridge {
namespace {

using testing::MessagesPeer;
using testing::Output;
using testing::Record;
using testing::RunOptions;
using testing::StoreFixture;
using testing::StoreState;
using testing::TempDir;

const std::string person = "+15551234567";
const std::string guid = "iMessage;-;+15551234567";
const std::string personRequest =
    R"({"handle":"+15551234567","handles":["+15551234567"],"text":"hi","askNames":true})";

// A store with a conversation, a contacts folder that names the person, and
// a journal mode of the rollback kind, which leaves no file beside the store.
void conversationStore(const std::filesystem::path& home) {
  auto store = StoreFixture::inHome(home);
  const auto chat = store.addChat(person, 45, guid);
  store.addMessage(chat, {.text = "Are we still on?", .date = 700000000000000000});
  store.addMessage(chat, {.text = "Yes", .date = 700000001000000000, .fromMe = 1});
  testing::writeCards(
      home, "people.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nTEL:(555) 123-4567\r\nEND:VCARD\r\n");
}

void failingStore(const std::filesystem::path& home) { testing::failingStore(home, person, guid); }

// A store whose writer died in the middle of a transaction that had already
// written pages to it: its rollback journal is hot. Putting the store back
// is a write, which a read-only connection may not make.
void hotJournalStore(const std::filesystem::path& home) {
  conversationStore(home);
  const auto file = home / "Library/Messages/chat.db";
  const pid_t writer = ::fork();
  if (writer == 0) {
    try {
      testing::Database db(file);
      // A cache of one page spills the changes into the file before the commit.
      db.exec(
          "PRAGMA cache_size = 1; BEGIN;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
          " INSERT INTO message (guid, text) SELECT 'spill-' || i, hex(randomblob(500))"
          " FROM n;");
      ::_exit(0);  // dies holding the transaction, its journal left behind
    } catch (...) {
      ::_exit(1);  // the test's own process goes on, not this copy of it
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::exists(file.string() + "-journal"));
  ASSERT_GT(std::filesystem::file_size(file.string() + "-journal"), 0u);
}

enum class Peer { none, sends, refuses, fails };

struct Scenario {
  std::string input;
  StoreState store;
  int status;
  Peer peer = Peer::none;
  Output output = Output::captured;  // full: standard output cannot take the reply
};

// A scenario's fresh home, made as it says, with the peer it names.
struct Home {
  TempDir dir;
  std::optional<MessagesPeer> peer;
};

void make(Home& home, const Scenario& s) {
  s.store(home.dir.path());
  // The peer never records a send: whatever it answers, the store stays as it was.
  const auto answering = [&](std::string answer) {
    home.peer.emplace(home.dir.path(), testing::MessagesRole{.toChat = std::move(answer),
                                                             .record = Record::nothing});
  };
  if (s.peer == Peer::sends) answering(testing::answer::sent);
  if (s.peer == Peer::refuses) answering(testing::answer::refused);
  if (s.peer == Peer::fails) answering(R"({"error":{}})");
}

// Runs the job on a fresh home for each scenario, all side by side, and
// expects each run's status and its home exactly as it was.
void expectNoWrite(const std::string& job,
                   const std::vector<std::pair<std::string, Scenario>>& scenarios) {
  std::vector<Home> homes(scenarios.size());
  std::vector<testing::TreeSnapshot> before;
  std::vector<std::function<testing::ToolRun()>> runs;
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const Scenario& s = scenarios[i].second;
    make(homes[i], s);
    before.push_back(testing::snapshotTree(homes[i].dir.path()));
    const RunOptions options{.output = s.output};
    runs.push_back([&, i, options] {
      return testing::runJob(job, scenarios[i].second.input, homes[i].dir.path(), options);
    });
  }
  const auto done = testing::sideBySide(runs);
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const std::string& name = scenarios[i].first;
    EXPECT_EQ(done[i].status, scenarios[i].second.status) << job << ": " << name;
    EXPECT_EQ(testing::treeChanges(before[i], testing::snapshotTree(homes[i].dir.path())),
              std::vector<std::string>{})
        << job << ": " << name;
  }
}

void expectNoWrite(const std::string& job, const Scenario& s, const std::string& name) {
  expectNoWrite(job, {{name, s}});
}

TEST(NoWriteTest, ReadingJobsOnEveryEnding) {
  const std::vector<std::pair<std::string, Scenario>> base = {
      {"replies", {.input = personRequest, .store = conversationStore, .status = 0}},
      {"cannot write the reply",
       {.input = personRequest, .store = conversationStore, .status = 1, .output = Output::full}},
      {"bad input", {.input = "[1]", .store = conversationStore, .status = 2}},
      {"store unreadable",
       {.input = personRequest, .store = testing::unreadableStore, .status = 4}},
      {"no store", {.input = personRequest, .store = testing::noStore, .status = 5}},
      {"unfamiliar store",
       {.input = personRequest, .store = testing::unfamiliarStore, .status = 6}},
      {"failing statement", {.input = personRequest, .store = failingStore, .status = 6}},
      {"hot journal", {.input = personRequest, .store = hotJournalStore, .status = 6}},
  };
  for (const std::string job : {"recent", "threads", "read"}) {
    for (const auto& [name, scenario] : base) expectNoWrite(job, scenario, name);
  }
}

TEST(NoWriteTest, CheckOnEveryStore) {
  const std::vector<std::pair<std::string, Scenario>> cases = {
      {"ready", {.input = "", .store = conversationStore, .status = 0, .peer = Peer::sends}},
      {"cannot write the reply",
       {.input = "",
        .store = conversationStore,
        .status = 1,
        .peer = Peer::sends,
        .output = Output::full}},
      {"no store", {.input = "", .store = testing::noStore, .status = 0}},
      {"store unreadable", {.input = "", .store = testing::unreadableStore, .status = 0}},
      {"unfamiliar store", {.input = "", .store = testing::unfamiliarStore, .status = 0}},
      {"hot journal", {.input = "", .store = hotJournalStore, .status = 0}},
  };
  for (const auto& [name, scenario] : cases) expectNoWrite("check", scenario, name);
}

TEST(NoWriteTest, SendOnEveryFailure) {
  const std::vector<std::pair<std::string, Scenario>> cases = {
      {"bad input",
       {.input = R"({"handle":"+15551234567"})", .store = conversationStore, .status = 2}},
      {"store unreadable",
       {.input = personRequest, .store = testing::unreadableStore, .status = 4}},
      {"no store", {.input = personRequest, .store = testing::noStore, .status = 5}},
      {"unfamiliar store",
       {.input = personRequest, .store = testing::unfamiliarStore, .status = 6}},
      {"failing statement",
       {.input = personRequest, .store = failingStore, .status = 6, .peer = Peer::sends}},
      {"hot journal",
       {.input = personRequest, .store = hotJournalStore, .status = 6, .peer = Peer::sends}},
      {"refused",
       {.input = personRequest, .store = conversationStore, .status = 7, .peer = Peer::refuses}},
      {"no conversation",
       {.input = R"({"handle":"ada@example.org","text":"hi"})",
        .store = conversationStore,
        .status = 8,
        .peer = Peer::sends}},
      {"hand-over fails",
       {.input = personRequest, .store = conversationStore, .status = 9, .peer = Peer::fails}},
      {"no peer", {.input = personRequest, .store = conversationStore, .status = 9}},
  };
  for (const auto& [name, scenario] : cases) expectNoWrite("send", scenario, name);
}

// Nobody records the message, so each run polls the store for its full 6 s;
// the runs sit it out side by side.
TEST(NoWriteTest, SendThatGoesUnconfirmed) {
  expectNoWrite(
      "send",
      {
          {"replies",
           {.input = personRequest, .store = conversationStore, .status = 0, .peer = Peer::sends}},
          {"cannot write the reply",
           {.input = personRequest,
            .store = conversationStore,
            .status = 1,
            .peer = Peer::sends,
            .output = Output::full}},
      });
}

// A WAL store while its writer has it open, with rows only in the WAL. The
// store and its WAL stay as they were. The shared-memory index does not:
// every reader claims a read mark in it, so that the writer does not
// overwrite the frames it reads; it keeps its size.
TEST(NoWriteTest, AWalStoreAndItsWalWhileAWriterKeepsThem) {
  for (const std::string job : {"check", "recent", "threads", "read", "send"}) {
    TempDir home;
    conversationStore(home.path());
    auto writer = StoreFixture::inHome(home.path(), "");
    writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    writer.addMessage(1, {.text = "only in the WAL", .date = 700000002000000000});
    MessagesPeer peer(home.path(), {.record = Record::nothing});
    const auto shm = "Library/Messages/chat.db-shm";
    const auto before = testing::snapshotTree(home.path());
    ASSERT_TRUE(before.contains("Library/Messages/chat.db-wal"));
    ASSERT_TRUE(before.contains(shm));

    const auto run = testing::runJob(job, R"({"handle":"ada@example.org","text":"hi",)"
                                          R"("handles":["+15551234567"]})",
                                     home.path());
    EXPECT_EQ(run.status, job == "send" ? 8 : 0) << job;
    auto after = testing::snapshotTree(home.path());
    ASSERT_TRUE(after.contains(shm));
    EXPECT_EQ(after[shm].size, before.at(shm).size) << job;
    EXPECT_EQ(after[shm].type, before.at(shm).type) << job;
    auto withoutIndex = before;
    withoutIndex.erase(shm);
    after.erase(shm);
    EXPECT_EQ(testing::treeChanges(withoutIndex, after), std::vector<std::string>{}) << job;
  }
}

// A WAL store whose WAL and index are gone (its writer closed it): the
// database library makes both beside it when it opens the store, but the
// store itself is not touched.
TEST(NoWriteTest, AWalStoreWithoutItsWalKeepsItsBytes) {
  TempDir home;
  conversationStore(home.path());
  StoreFixture::inHome(home.path(), "").exec("PRAGMA journal_mode = WAL");
  const auto store = "Library/Messages/chat.db";
  ASSERT_FALSE(std::filesystem::exists(home / "Library/Messages/chat.db-wal"));
  for (const std::string job : {"check", "recent", "threads", "read"}) {
    const auto before = testing::snapshotTree(home.path());
    const auto run = testing::runJob(job, R"({"handle":"+15551234567","handles":["+15551234567"]})",
                                     home.path());
    EXPECT_EQ(run.status, 0) << job;
    EXPECT_EQ(testing::snapshotTree(home.path()).at(store), before.at(store)) << job;
  }
}

}  // namespace
}  // namespace msgbridge
