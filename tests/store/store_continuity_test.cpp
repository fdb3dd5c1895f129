#include "store/store_continuity.h"

#include <gtest/gtest.h>

#include <string>

#include "support/in_process.h"
#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

constexpr int anotherStore = static_cast<int>(Stop::anotherStore);

// How a store may stand towards a cursor made on it, with its newest key
// seen and that message anchored: the cursor goes on (no status) or the run
// ends with anotherStore.
struct Case {
  const char* name;
  // What happens to the store after the cursor is made, given the cursor's
  // seen key.
  void (*change)(StoreFixture& store, std::int64_t chat, std::int64_t seen);
  std::optional<int> status;
};

void nothing(StoreFixture&, std::int64_t, std::int64_t) {}
void moreRecorded(StoreFixture& store, std::int64_t chat, std::int64_t) {
  store.addMessage(chat, {.text = "later", .date = 5});
}
void seenDeleted(StoreFixture& store, std::int64_t, std::int64_t seen) {
  store.exec("DELETE FROM message WHERE ROWID = " + std::to_string(seen));
}
void allDeleted(StoreFixture& store, std::int64_t, std::int64_t) {
  store.exec("DELETE FROM chat_message_join; DELETE FROM message;");
}
// A store made anew at the path, as a restore from an older backup leaves
// it: its keys restart below the one seen.
void restarted(StoreFixture& store, std::int64_t chat, std::int64_t) {
  store.exec("DELETE FROM chat_message_join; DELETE FROM message;");
  // A store without the sequence restarts its keys by itself once empty.
  const Rows sequenced = openedAt(store.file()).must(
      "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
  if (!sequenced.empty()) store.exec("DELETE FROM sqlite_sequence WHERE name = 'message'");
  store.addMessage(chat, {.text = "after the restore", .date = 6});
}
// History put back under new keys, as a rebuild does: the key seen holds
// another message.
void renumbered(StoreFixture& store, std::int64_t chat, std::int64_t seen) {
  restarted(store, chat, seen);
  for (std::int64_t k = 1; k < seen + 3; ++k) store.addMessage(chat, {.text = "again", .date = k});
}

TEST(StoreContinuityTest, OnlyAnotherStoreEndsTheRun) {
  const Case cases[] = {
      {"unchanged", nothing, std::nullopt},
      {"more recorded", moreRecorded, std::nullopt},
      {"the message seen deleted", seenDeleted, std::nullopt},
      {"every message deleted", allDeleted, std::nullopt},
      {"keys restarted below the one seen", restarted, anotherStore},
      {"the key seen holds another message", renumbered, anotherStore},
  };
  // With Messages' sequence of keys, and in a store without one (no
  // AUTOINCREMENT), judged by the anchor alone.
  for (const bool sequenced : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sequenced ? "" : ", no sequence"));
      TempDir dir;
      StoreFixture store(dir / "chat.db",
                         sequenced
                             ? std::string(testing::storeSchema)
                             : testing::schemaWith("ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid",
                                                   "ROWID INTEGER PRIMARY KEY, guid"));
      const std::int64_t chat = store.addChat("+15551234567");
      for (int k = 1; k <= 3; ++k) store.addMessage(chat, {.text = "m", .date = k});
      const std::int64_t seen = 3;
      NewerPage cursor{seen, {}, {}, anchorOf(openedAt(store.file()), seen), std::nullopt};
      ASSERT_TRUE(cursor.anchor);
      c.change(store, chat, seen);
      const Texts texts = openedAt(store.file());
      const std::optional<int> status =
          testing::runEndingJob([&] { requireSameStore(texts, cursor); });
      const bool judged = sequenced || c.change != restarted;
      EXPECT_EQ(status, judged ? c.status : std::nullopt);
      // A cursor of the release before, with no anchor, is judged by the
      // sequence alone.
      cursor.anchor.reset();
      const std::optional<int> unanchored =
          testing::runEndingJob([&] { requireSameStore(texts, cursor); });
      EXPECT_EQ(unanchored, sequenced && c.change == restarted ? c.status : std::nullopt);
    }
  }
}

}  // namespace
}  // namespace msgbridge
