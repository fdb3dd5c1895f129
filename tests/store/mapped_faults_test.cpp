#include "store/mapped_faults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "store/texts.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::StoreFixture;
using testing::TempDir;

// How a test's connection reads the store's pages.
enum class Paging { read, mapped };

TEST(MappedStoreTest, AMappedConnectionMapsTheStore) {
  TempDir home;
  StoreFixture store = StoreFixture::inHome(home.path());
  const struct {
    const char* name;
    Paging paging;
    bool mapped;
  } cases[] = {
      {.name = "read calls", .paging = Paging::read, .mapped = false},
      {.name = "mapped once open", .paging = Paging::mapped, .mapped = true},
  };
  for (const auto& c : cases) {
    Texts::Opened opened = Texts::openAt(store.file().string());
    ASSERT_EQ(opened.access, Access::ready) << c.name;
    if (c.paging == Paging::mapped) opened.texts->mapPages();
    Rows size = opened.texts->must("PRAGMA mmap_size");
    ASSERT_EQ(size.size(), 1u) << c.name;
    const auto* bytes = column<std::int64_t>(size[0], 0);
    ASSERT_NE(bytes, nullptr) << c.name;
    EXPECT_EQ(*bytes > 0, c.mapped) << c.name;
  }
}

// A file cut short by something that is not SQLite: a statement that then
// reads a page past its end fails, through read calls, or faults, through
// the map; either way the run ends with status 6 and writes nothing.
TEST(MappedStoreDeathTest, AStoreCutShortEndsTheRunWithStatus6) {
  for (const Paging paging : {Paging::read, Paging::mapped}) {
    TempDir home;
    StoreFixture store = StoreFixture::inHome(home.path());
    store.exec("PRAGMA journal_mode=WAL; BEGIN");
    const std::int64_t chat = store.addChat("+15551234567");
    for (int i = 0; i < 300; ++i) {
      store.addMessage(chat, {.text = std::string(300, 'a' + i % 26), .date = i});
    }
    store.exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string sql = "SELECT sum(length(text)) FROM message";
    EXPECT_EXIT(
        {
          Texts::Opened opened = Texts::openAt(store.file().string());
          if (opened.texts && paging == Paging::mapped) opened.texts->mapPages();
          // A first statement maps the file; the messages' pages stay unread.
          if (!opened.texts || opened.texts->must("SELECT count(*) FROM chat").empty()) {
            std::_Exit(1);
          }
          std::filesystem::resize_file(store.file(), 16384);
          opened.texts->must(sql);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(6), "")
        << (paging == Paging::mapped ? "mapped" : "read calls");
  }
}

}  // namespace
}  // namespace msgbridge
