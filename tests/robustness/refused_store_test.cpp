// A store the system refuses the tool, the ways it refuses a process
// without Full Disk Access (or without the files' permissions): the opens of
// the database, its -wal or its -shm fail with EPERM or EACCES, or the
// database library refuses every statement with SQLITE_AUTH, as current
// macOS's does. Every job tells it as missing access; a store that is only
// broken still reads as one of a format the tool does not know.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/messages_peer.h"
#include "support/run_tool.h"
#include "support/scoped_env.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::MessagesPeer;
using testing::runJob;
using testing::ScopedEnv;
using testing::StoreFixture;
using testing::TempDir;

const std::string person = "+15551234567";
const std::string request = R"({"handle":"+15551234567","handles":["+15551234567"],"text":"hi"})";
const std::vector<std::string> jobs = {"check", "recent", "threads", "read", "send"};

// A store as Messages keeps it: in WAL mode, a conversation only in the WAL,
// and the writer holding it open (with the WAL and its index) until it goes.
StoreFixture walStore(const std::filesystem::path& home) {
  auto store = StoreFixture::inHome(home);
  store.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  const auto chat = store.addChat(person, 45, "iMessage;-;" + person);
  store.addMessage(chat, {.text = "Are we still on?", .date = testing::storeTimeNow()});
  return store;
}

// Expects what the job answers when `check` finds the store in that state:
// "ready" lets every job through, anything else ends the others with the
// status given and nothing written.
void expectAnswer(const std::string& job, const testing::ToolRun& run, std::string_view access,
                  int status, const std::string& name) {
  if (job == "check") {
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(run.out, R"({"access":")" + std::string(access) + R"(","sending":"ready"})") << name;
  } else if (access == "ready") {
    EXPECT_EQ(run.status, 0) << name << ", " << job;
  } else {
    EXPECT_EQ(run.status, status) << name << ", " << job;
    EXPECT_EQ(run.out, "") << name << ", " << job;
  }
  EXPECT_EQ(run.err, "") << name << ", " << job;
}

TEST(RefusedStoreTest, EveryJobTellsARefusedStoreAsMissingAccess) {
  struct Case {
    const char* name;
    const char* file = nullptr;  // under Library/Messages: its opens are refused
    int error = 0;               // with this error number
    int from = 1;                // from this open of the file on
    bool statements = false;     // every statement refused with SQLITE_AUTH
    const char* access = "needs_access";
  };
  // clang-format off
  const std::vector<Case> cases = {
      {.name = "nothing refused", .access = "ready"},
      {.name = "statements refused", .statements = true},
      // From the first open: the tool's own probe of the store meets it.
      {.name = "database, EPERM, probe",   .file = "chat.db",     .error = EPERM},
      {.name = "database, EACCES, probe",  .file = "chat.db",     .error = EACCES},
      // From the second: the probe passes, the database library's open fails.
      {.name = "database, EPERM",          .file = "chat.db",     .error = EPERM,  .from = 2},
      {.name = "database, EACCES",         .file = "chat.db",     .error = EACCES, .from = 2},
      // Opened by the library at the first statement.
      {.name = "WAL, EPERM",               .file = "chat.db-wal", .error = EPERM},
      {.name = "WAL, EACCES",              .file = "chat.db-wal", .error = EACCES},
      {.name = "WAL index, EPERM",         .file = "chat.db-shm", .error = EPERM},
      {.name = "WAL index, EACCES",        .file = "chat.db-shm", .error = EACCES},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const std::string& job : jobs) {
      TempDir temp;
      // The library names the files by their full path with links resolved;
      // the tool names the store from the home as given.
      const auto home = std::filesystem::canonical(temp.path());
      const auto messages = home / "Library/Messages";
      auto store = walStore(home);
      ASSERT_TRUE(std::filesystem::exists(messages / "chat.db-wal"));
      ASSERT_TRUE(std::filesystem::exists(messages / "chat.db-shm"));
      MessagesPeer peer(home);

      ScopedEnv preload("LD_PRELOAD", MSGBRIDGE_STORE_REFUSAL);
      // A sanitizer runtime loaded as a shared library (GCC's) insists on
      // coming first among the libraries; the preload comes before it.
      const char* sanitizer = std::getenv("ASAN_OPTIONS");
      ScopedEnv sanitizerOptions(
          "ASAN_OPTIONS",
          std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0");
      ScopedEnv path("MSGBRIDGE_REFUSE_PATH", c.file != nullptr
                                                  ? std::optional((messages / c.file).string())
                                                  : std::nullopt);
      ScopedEnv error("MSGBRIDGE_REFUSE_ERRNO", std::to_string(c.error));
      ScopedEnv from("MSGBRIDGE_REFUSE_FROM", std::to_string(c.from));
      ScopedEnv statements("MSGBRIDGE_REFUSE_STATEMENTS",
                           c.statements ? std::optional<std::string>("1") : std::nullopt);
      const auto run = runJob(job, request, home);

      expectAnswer(job, run, c.access, 4, c.name);
      if (std::string_view(c.access) != "ready") {
        for (const auto& asked : peer.requests()) {
          EXPECT_NE(asked.value("op", ""), "event") << c.name << ": a send was handed over";
        }
      }
    }
  }
}

// Broken stores are not refused ones: the library reads them and finds no
// database in them, or a damaged one.
TEST(RefusedStoreTest, BrokenStoresStillReadAsAnUnknownFormat) {
  using Make = std::function<void(const std::filesystem::path& file)>;
  const std::vector<std::pair<const char*, Make>> cases = {
      {"not a database", [](auto& file) { std::ofstream(file) << std::string(4096, 'x'); }},
      {"damaged",
       [](auto& file) {
         {
           auto store = StoreFixture(file);
           store.addChat(person, 45, "iMessage;-;" + person);
         }
         // The first page past the file's header: the start of the schema.
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(100);
         bytes << std::string(200, '\xff');
       }},
  };
  for (const auto& [name, make] : cases) {
    for (const std::string& job : jobs) {
      TempDir home;
      std::filesystem::create_directories(home / "Library/Messages");
      make(home / "Library/Messages/chat.db");
      MessagesPeer peer(home.path());
      expectAnswer(job, runJob(job, request, home.path()), "unknown_format", 6, name);
    }
  }
}

}  // namespace
}  // namespace msgbridge
