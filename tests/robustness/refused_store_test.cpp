// A store the system refuses the tool, the ways it refuses a process
// without Full Disk Access (or without the files' permissions): the opens of
// the database, its -wal or its -shm fail with EPERM or EACCES, or the
// database library refuses every statement with SQLITE_AUTH, as current
// macOS's does. Every job tells it as missing access; a store that is only
// broken still reads as one of a format the tool does not know.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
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
  store.addMessage(chat, {.text = "Are we still on?", .date = storeNow()});
  return store;
}

// Expects what the job answers when `check` finds the store in that state:
// "ready" lets every job through, anything else ends the others with its
// status (needs_access 4, unknown_format 6) and nothing written.
void expectAnswer(const std::string& job, const testing::ToolRun& run, std::string_view access,
                  const std::string& name) {
  const int status = access == "needs_access" ? 4 : 6;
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

// A file the system refuses reads as missing access; one that fails for any
// other reason, though the database library reports the two alike, as a
// store the tool cannot use.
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
      // Failing, not refused.
      {.name = "database, EIO",            .file = "chat.db",     .error = EIO,    .from = 2,
       .access = "unknown_format"},
      {.name = "WAL, EIO",                 .file = "chat.db-wal", .error = EIO,
       .access = "unknown_format"},
      {.name = "WAL index, EIO",           .file = "chat.db-shm", .error = EIO,
       .access = "unknown_format"},
      {.name = "WAL index, EROFS",         .file = "chat.db-shm", .error = EROFS,
       .access = "unknown_format"},
      {.name = "WAL index, ENOSPC",        .file = "chat.db-shm", .error = ENOSPC,
       .access = "unknown_format"},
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

      expectAnswer(job, run, c.access, c.name);
      if (std::string_view(c.access) != "ready") {
        for (const auto& asked : peer.requests()) {
          EXPECT_NE(asked.value("op", ""), "event") << c.name << ": a send was handed over";
        }
      }
    }
  }
}

// Gives a WAL's header another format version and a checksum made anew for
// it: a WAL the library finds intact but cannot read. Header fields are
// big-endian; the checksum sums the first 24 bytes as 32-bit words in the
// order the magic number's lowest bit names (1: big-endian).
void setWalVersion(const std::filesystem::path& wal, std::uint32_t version) {
  std::fstream file(wal, std::ios::in | std::ios::out | std::ios::binary);
  std::array<unsigned char, 32> header{};
  file.read(reinterpret_cast<char*>(header.data()), header.size());
  ASSERT_TRUE(file) << wal;
  auto word = [&](std::size_t at, bool bigEndian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value |= std::uint32_t{header[at + i]} << (bigEndian ? 24 - 8 * i : 8 * i);
    }
    return value;
  };
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) header[at + i] = (value >> (24 - 8 * i)) & 0xff;
  };
  put(4, version);
  const bool bigEndianSums = (word(0, true) & 1) != 0;
  std::uint32_t first = 0, second = 0;
  for (std::size_t at = 0; at < 24; at += 8) {
    first += word(at, bigEndianSums) + second;
    second += word(at + 4, bigEndianSums) + first;
  }
  put(24, first);
  put(28, second);
  file.seekp(0);
  file.write(reinterpret_cast<const char*>(header.data()), header.size());
}

// A store in WAL mode whose writer has gone: the database file alone, which
// the library reads through a WAL and its index beside it.
void closedWalStore(const std::filesystem::path& file) {
  auto store = StoreFixture(file);
  store.exec("PRAGMA journal_mode = WAL;");
  store.addMessage(store.addChat(person, 45, "iMessage;-;" + person), {.text = "hi", .date = 1});
}

// A store in WAL mode with part of it in the WAL, copied while the writer
// holds it: the database file and the WAL, whose index the library must make
// anew from the WAL's header.
void copiedWalStore(const std::filesystem::path& file) {
  TempDir source;
  auto store = walStore(source.path());
  for (const char* suffix : {"", "-wal"}) {
    std::filesystem::copy_file(store.file().string() + suffix, file.string() + suffix);
  }
}

// Broken and failing stores are not refused ones, though the library may
// report them as files it cannot open: it finds no database in them, a
// damaged one, or a WAL or WAL index it cannot use.
TEST(RefusedStoreTest, BrokenStoresStillReadAsAnUnknownFormat) {
  using Make = std::function<void(const std::filesystem::path& file)>;
  const auto beside = [](const std::filesystem::path& file, const char* suffix) {
    return std::filesystem::path(file.string() + suffix);
  };
  struct Case {
    const char* name;
    Make make;
    // The library may read the store without the file, as this one (3.22
    // on) reads a WAL without its index when it can only open the index
    // read-only: then every job answers. Never missing access.
    bool mayRead = false;
  };
  const std::vector<Case> cases = {
      {"WAL of another version",
       [&](auto& file) {
         copiedWalStore(file);
         setWalVersion(beside(file, "-wal"), 3007001);
       }},
      {"WAL a folder",
       [&](auto& file) {
         closedWalStore(file);
         std::filesystem::create_directory(beside(file, "-wal"));
       }},
      {"WAL index a folder",
       [&](auto& file) {
         copiedWalStore(file);
         std::filesystem::create_directory(beside(file, "-shm"));
       },
       true},
      {"WAL index a link to nothing",
       [&](auto& file) {
         copiedWalStore(file);
         std::filesystem::create_symlink("nowhere", beside(file, "-shm"));
       }},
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
  for (const Case& c : cases) {
    for (const std::string& job : jobs) {
      TempDir home;
      std::filesystem::create_directories(home / "Library/Messages");
      c.make(home / "Library/Messages/chat.db");
      // A send that gets past the store is refused at once: this store takes
      // no writes, and there is nothing to wait for.
      MessagesPeer peer(home.path(),
                        {.toChat = testing::answer::refused, .record = testing::Record::nothing});
      const auto run = runJob(job, request, home.path());
      const bool answered = job == "check" ? run.out == R"({"access":"ready","sending":"ready"})"
                                           : run.status == 0 || (job == "send" && run.status == 7);
      if (!(c.mayRead && answered)) expectAnswer(job, run, "unknown_format", c.name);
    }
  }
}

}  // namespace
}  // namespace msgbridge
