#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <tuple>

#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge::testing {

// Ways a home's store can be, for tests of how the jobs fail.
using StoreState = std::function<void(const std::filesystem::path& home)>;

// A way the job fails: the store, the request, the status it ends with.
using FailureCase = std::tuple<StoreState, std::string, int>;

// Runs the job once for each case, in a fresh home with the case's store,
// and expects its status with nothing on either output.
inline void expectFailures(const std::string& job, std::span<const FailureCase> cases) {
  for (const auto& [make, request, status] : cases) {
    TempDir home;
    make(home.path());
    auto run = runJob(job, request, home.path());
    EXPECT_EQ(run.status, status) << request;
    EXPECT_EQ(run.out, "") << request;
    EXPECT_EQ(run.err, "") << request;
  }
}

// No store at all.
inline void noStore(const std::filesystem::path&) {}

// The known layout without rows.
inline void readyStore(const std::filesystem::path& home) { StoreFixture::inHome(home); }

// A store that cannot be opened: a file where its folder should be (ENOTDIR),
// since running as root no permission can keep a file from being read.
inline void unreadableStore(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / "Library");
  std::ofstream(home / "Library/Messages");
}

// A database without the tables the jobs read.
inline void unfamiliarStore(const std::filesystem::path& home) {
  StoreFixture::inHome(home, "CREATE TABLE x (y);");
}

// A store whose every column is there but whose statements fail at the first
// row they join (dated in the future, so that any time window lets it in).
inline void failingStore(const std::filesystem::path& home, const std::string& identifier,
                         const std::string& guid) {
  std::string schema(storeSchema);
  schema = schema.substr(0, schema.find("CREATE TABLE chat_message_join"));
  auto store = StoreFixture::inHome(home, schema);
  store.exec(
      "CREATE VIEW chat_message_join AS SELECT abs(-9223372036854775808) AS chat_id,"
      " ROWID AS message_id, 9000000000000000000 AS message_date FROM chat;"
      "INSERT INTO message (guid, date) VALUES ('only', 1);");
  store.addChat(identifier, 45, guid);
}

}  // namespace msgbridge::testing
