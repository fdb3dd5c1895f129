#include "store/texts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::StoreFixture;
using testing::TempDir;

// A ready store at a fresh path, for running statements against.
class RowsTest : public ::testing::Test {
 protected:
  RowsTest() : fixture_(dir_ / "chat.db") {
    fixture_.exec("CREATE TABLE t (s TEXT); INSERT INTO t VALUES ('ab');");
  }
  Texts texts() { return testing::openedAt(fixture_.file()); }

  TempDir dir_;
  StoreFixture fixture_;
};

TEST_F(RowsTest, EveryColumnKindComesBackAsItsEntry) {
  auto rows = texts().rows(
      "SELECT 7, 'txt', x'0102', x'', NULL, 1.5, '', CAST(x'610062' AS TEXT),"
      " CAST(x'61FF62' AS TEXT), -9223372036854775808");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  const Row expected{
      std::int64_t{7}, std::string("txt"), Bytes{1, 2}, {}, {}, {}, std::string(),
      std::string("a"),               // a stored text ends at its first zero byte
      std::string("a\uFFFD" "b"),     // ill-formed UTF-8 is repaired
      std::int64_t{INT64_MIN},
  };
  EXPECT_EQ((*rows)[0], expected);
}

TEST_F(RowsTest, NoMatchingRowsIsAnEmptyListNotAFailure) {
  auto rows = texts().rows("SELECT s FROM t WHERE s = ?1", {std::string("zz")});
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
}

TEST_F(RowsTest, BindingRules) {
  struct Case {
    const char* name;
    const char* sql;
    Args args;
    std::optional<Rows> expected;
  };
  const std::vector<Case> cases = {
      {"text and integer", "SELECT ?1, ?2", {std::string("x"), std::int64_t{5}},
       Rows{{std::string("x"), std::int64_t{5}}}},
      {"more arguments than parameters", "SELECT ?1", {std::int64_t{1}, std::int64_t{2}},
       Rows{{std::int64_t{1}}}},
      {"fewer arguments: the rest read NULL", "SELECT ?1, ?2", {std::int64_t{1}},
       Rows{{std::int64_t{1}, {}}}},
      {"boolean", "SELECT ?1", {true}, std::nullopt},
      {"floating point", "SELECT ?1", {2.5}, std::nullopt},
      {"null", "SELECT ?1", {nullptr}, std::nullopt},
      {"byte string", "SELECT ?1", {Bytes{1}}, std::nullopt},
      {"bad kind after a good one", "SELECT ?1, ?2", {std::string("x"), false}, std::nullopt},
      // The whole text is bound: a zero character cannot cut it short.
      {"zero character kept", "SELECT length(CAST(?1 AS BLOB))", {std::string("a\0b", 3)},
       Rows{{std::int64_t{3}}}},
      {"zero character matches only itself", "SELECT count(*) FROM t WHERE s = ?1",
       {std::string("ab\0x", 4)}, Rows{{std::int64_t{0}}}},
  };
  Texts store = texts();
  for (const Case& c : cases) EXPECT_EQ(store.rows(c.sql, c.args), c.expected) << c.name;
}

// How many of this process's descriptors have the file open. Each possible
// descriptor is asked what it names, which every POSIX system answers.
int descriptorsOn(const std::filesystem::path& file) {
  struct stat target{};
  if (::stat(file.c_str(), &target) != 0) throw std::runtime_error("no file to look for");
  long most = ::sysconf(_SC_OPEN_MAX);  // -1 when the system sets no bound
  if (most <= 0 || most > 65536) most = 65536;
  int count = 0;
  for (int fd = 0; fd < most; ++fd) {
    struct stat info{};
    count += ::fstat(fd, &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino;
  }
  return count;
}

TEST_F(RowsTest, FailuresGiveNothingAndReleaseEveryStatement) {
  const int before = descriptorsOn(fixture_.file());
  {
    Texts store = texts();
    EXPECT_FALSE(store.rows("SELEC 1"));
    EXPECT_FALSE(store.rows(""));
    EXPECT_FALSE(store.rows("SELECT * FROM nowhere"));
    // Two rows come back before the third raises an overflow: nothing at all.
    EXPECT_FALSE(store.rows(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5)"
        " SELECT CASE WHEN x < 3 THEN x ELSE abs(-9223372036854775808) END FROM n"));
    EXPECT_FALSE(store.rows("SELECT ?1", {true}));
    EXPECT_TRUE(store.rows("SELECT s FROM t"));
    EXPECT_GT(descriptorsOn(fixture_.file()), before);
  }
  // A statement left unfinalised would keep the connection, and its file, open.
  EXPECT_EQ(descriptorsOn(fixture_.file()), before);
}

// What opening a store gives, by what lies at the store path.
TEST(OpenTest, Outcomes) {
  using Make = std::function<void(const std::filesystem::path& file)>;
  struct Case {
    const char* name;
    Make make;
    Access expected;
    bool messagesFolder = true;
  };
  const std::vector<Case> cases = {
      {"no file", [](auto&) {}, Access::noMessages},
      {"folder is a file", [](auto& file) { std::ofstream(file.parent_path()); },
       Access::needsAccess, false},
      {"symlink loop", [](auto& file) { std::filesystem::create_symlink(file, file); },
       Access::needsAccess},
      {"folder", [](auto& file) { std::filesystem::create_directory(file); },
       Access::needsAccess},
      // Nobody ever opens its other end: a probe that waited would never return.
      {"FIFO", [](auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       Access::needsAccess},
      {"empty file", [](auto& file) { std::ofstream(file).flush(); }, Access::unknownFormat},
      {"not a database",
       [](auto& file) { std::ofstream(file) << std::string(4096, 'x'); }, Access::unknownFormat},
      {"damaged",
       [](auto& file) {
         StoreFixture{file};
         // The start of the schema, just past the file's header.
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(100);
         bytes << std::string(200, '\xff');
       },
       Access::unknownFormat},
      {"missing column",
       [](auto& file) {
         StoreFixture(file, testing::schemaWith("cache_has_attachments INTEGER DEFAULT 0,", ""));
       },
       Access::unknownFormat},
      {"column differs in case",
       [](auto& file) { StoreFixture(file, testing::schemaWith("chat_identifier", "Chat_Identifier")); },
       Access::unknownFormat},
      {"missing table",
       [](auto& file) { StoreFixture(file, testing::schemaWith("chat_message_join", "cmj")); },
       Access::unknownFormat},
      {"known layout with extra columns", [](auto& file) { StoreFixture{file}; }, Access::ready},
  };
  for (const Case& c : cases) {
    TempDir home;
    const auto file = home / "Library/Messages/chat.db";
    std::filesystem::create_directories(home / "Library");
    if (c.messagesFolder) std::filesystem::create_directories(file.parent_path());
    c.make(file);
    Texts::Opened opened = Texts::openAt(file);
    EXPECT_EQ(opened.access, c.expected) << c.name;
    EXPECT_EQ(opened.texts.has_value(), c.expected == Access::ready) << c.name;
  }
}

}  // namespace
}  // namespace msgbridge
