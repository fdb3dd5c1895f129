#include "store/recent_chats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/request_checks.h"
#include "store/iso_time.h"
#include "support/same_up_to_ties.h"
#include "support/schema_edit.h"
#include "support/seeded_store.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::expectSameUpToTies;
using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

// Dates of the window's edge: a few distinct values, so that groups and rows
// share them, in nanoseconds since 2001.
constexpr std::int64_t base = 700000000000000000;
std::int64_t at(std::int64_t step) { return base + step * 1000000000; }

// How is_from_me is declared, and which values a store's messages hold.
enum class Declared { integer, untyped };
enum class Values { clean, odd };

// A store as Messages keeps it, made from a seed: each person's SMS,
// iMessage and RCS chats under one identifier, group chats, short codes and
// businesses crowding the newest end, chats with nothing in the window; join
// rows whose message is gone, join dates NULL, 0 and text, rows exactly at
// the cut-off, reactions and other items; is_from_me NULL, 0, 1, 1.0, 0.5
// and -1, and where odd also 2, 1.5, text and blob. The newer half of the
// rows stays in the WAL.
class GeneratedStore : public testing::SeededStore {
 public:
  GeneratedStore(std::uint64_t seed, Declared declared, Values values)
      : SeededStore(seed, schema(declared)) {
    std::vector<std::int64_t> chats;
    const int people = 20 + below(20);
    for (int i = 0; i < people; ++i) {
      const std::string person = "+1555000" + std::to_string(1000 + i);
      for (const char* service : {"SMS", "iMessage", "RCS"}) {
        if (below(3) == 0) continue;
        chats.push_back(store_.addChat(person, 45, std::string(service) + ";-;" + person));
      }
      if (below(4) == 0) chats.push_back(store_.addChat(person, 43));
    }
    // Groups the reply skips, which take their places in the statements' cut.
    const int others = below(2) == 0 ? 5 : 190;
    for (int i = 0; i < others; ++i) {
      chats.push_back(
          store_.addChat(i % 2 == 0 ? std::to_string(20000 + i) : "urn:biz:" + std::to_string(i)));
    }
    store_.exec(
        "INSERT INTO chat (ROWID, guid, style, chat_identifier) VALUES (100000, 'none', 45, NULL)");
    chats.push_back(100000);

    const int messages = 600 + below(400);
    for (int k = 0; k < messages; ++k) {
      if (k == messages / 2) checkpointHalf();
      const std::int64_t chat = anyOf(chats);
      // Now and then a message the person scheduled, half of them still to
      // go out, in 2100.
      const bool scheduled = below(15) == 0;
      const std::int64_t dated =
          scheduled && below(2) == 0 ? at(2400000000 + k) : at(k / 10 + below(3));
      const std::int64_t id =
          store_.addMessage(chat, {.text = "m" + std::to_string(k),
                                   .date = dated,
                                   .fromMe = scheduled || below(4) == 0 ? 1 : 0,
                                   .itemType = below(10) == 0 ? 1 + below(5) : 0,
                                   .associatedType = below(10) == 0 ? 2000 + below(6) : 0,
                                   .scheduleType = scheduled ? 2 : 0});
      if (const std::int64_t also = anyOf(chats); also != chat && below(20) == 0) {
        store_.link(also, id, dated);
      }
      const std::string message = " WHERE ROWID = " + std::to_string(id);
      const std::string joined = " WHERE message_id = " + std::to_string(id);
      switch (below(values == Values::odd ? 40 : 30)) {
        case 0:
          store_.exec("UPDATE message SET is_from_me = NULL" + message);
          break;
        case 1:
          store_.exec("UPDATE message SET is_from_me = 1.0" + message);
          break;
        case 2:
          store_.exec("UPDATE message SET is_from_me = 0.5" + message);
          break;
        case 3:
          store_.exec("UPDATE message SET is_from_me = -1" + message);
          break;
        case 4:
          store_.exec("DELETE FROM message" + message);
          break;
        case 5:
          store_.exec("UPDATE chat_message_join SET message_date = NULL" + joined);
          break;
        case 6:
          store_.exec("UPDATE chat_message_join SET message_date = 0" + joined);
          break;
        case 7:
          if (below(8) == 0)
            store_.exec("UPDATE chat_message_join SET message_date = 'soon'" + joined);
          break;
        case 30:
          store_.exec("UPDATE message SET is_from_me = 2" + message);
          break;
        case 31:
          store_.exec("UPDATE message SET is_from_me = 1.5" + message);
          break;
        case 32:
          store_.exec("UPDATE message SET is_from_me = 'yes'" + message);
          break;
        case 33:
          store_.exec("UPDATE message SET is_from_me = x'01'" + message);
          break;
        case 34:
          store_.exec("UPDATE message SET is_from_me = '1'" + message);
          break;
        default:
          break;
      }
    }
    // An odd store holds one odd value at least, so that it must fall back.
    if (values == Values::odd) store_.exec("UPDATE message SET is_from_me = 'yes' WHERE ROWID = 1");
  }

 private:
  static std::string schema(Declared declared) {
    const std::string layout =
        declared == Declared::untyped
            ? testing::schemaWith("is_from_me INTEGER DEFAULT 0", "is_from_me DEFAULT 0")
            : std::string(testing::storeSchema);
    return layout + std::string(testing::fromMeIndex);
  }
};

using Listed = std::vector<std::pair<std::string, std::int64_t>>;

// The people recent replies with for a limit, from a fetch's rows, as the job
// picks them: a text identifier that looks like a person, an integer date.
Listed replied(const Rows& rows, std::size_t most) {
  Listed people;
  for (const Row& row : rows) {
    if (people.size() >= most) break;
    const auto* handle = column<std::string>(row, RecentColumns::identifier);
    const auto* latest = column<std::int64_t>(row, RecentColumns::latest);
    if (handle == nullptr || !looksLikeAPerson(*handle) || latest == nullptr) continue;
    people.emplace_back(*handle, *latest);
  }
  return people;
}

TEST(RecentChatsTest, TheChatIndexGivesTheWindowsReplyForEveryLimit) {
  using Way = RecentChats::Way;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const Declared declared = seed % 2 == 0 ? Declared::untyped : Declared::integer;
    const Values values = seed % 3 == 0 ? Values::odd : Values::clean;
    GeneratedStore generated(seed, declared, values);
    Texts texts = openedAt(generated.file());
    const RecentChats recent(texts);
    const std::string store = "seed " + std::to_string(seed);
    // Clean stores take the chat index; the odd ones fall back to the window.
    ASSERT_EQ(recent.way(), values == Values::clean ? Way::chatIndex : Way::window) << store;
    // Cut-offs before every row, on a date rows have, between, after all.
    for (const int step : {-1, 20, 45, 70, 1000}) {
      const std::int64_t cutoff = at(step);
      const std::string what = store + ", cut-off step " + std::to_string(step);
      Rows window = recent.fetch(Way::window, cutoff, storeNow());
      // Its third column, MAX(m.is_from_me), is the window's test alone.
      for (Row& row : window) row.resize(2);
      const std::optional<Rows> chats = recent.throughChats(cutoff, storeNow());
      ASSERT_TRUE(chats) << what;
      if (values == Values::odd) continue;  // the window's answer is another
      const Rows fetched = recent.fetch(cutoff, storeNow());
      // Nothing still to go out counts: no group is dated after now.
      for (const Rows& rows : {std::cref(window), std::cref(fetched)}) {
        for (const Row& row : rows) {
          const auto* latest = column<std::int64_t>(row, RecentColumns::latest);
          EXPECT_TRUE(latest == nullptr || *latest <= storeNow()) << what;
        }
      }
      auto dateOf = [](const Row& row) { return row[RecentColumns::latest]; };
      const bool cut = window.size() == static_cast<std::size_t>(mostChats);
      expectSameUpToTies(fetched, window, cut, dateOf, what);
      for (std::size_t most = 1; most <= 60; ++most) {
        const Listed ours = replied(fetched, most), theirs = replied(window, most);
        expectSameUpToTies(
            ours, theirs, cut || theirs.size() == most,
            [](const auto& entry) { return entry.second; },
            what + ", limit " + std::to_string(most));
      }
    }
  }
}

TEST(RecentChatsTest, OnlyAStoreWithTheIndexesAndNoValueAboveOneIsSearchedByChat) {
  using Way = RecentChats::Way;
  const std::string index(testing::fromMeIndex);
  auto replaced = [&index](std::string_view from, std::string_view to) {
    return testing::schemaWith(from, to, index);
  };
  const std::string noJoinIndex = "DROP INDEX chat_message_join_idx_message_date_id_chat_id;";
  const std::string noIndex = "DROP INDEX message_idx_is_read;";
  struct Case {
    const char* name;
    std::string schema;  // after the layout
    std::string value;   // is_from_me of one message
    Way way;
  };
  const Case cases[] = {
      {"Messages' indexes", index, "1", Way::chatIndex},
      {"values at or below 1", index, "-1.5", Way::chatIndex},
      {"no index of is_from_me", "", "1", Way::window},
      {"no join index", index + noJoinIndex, "1", Way::window},
      {"an index led by another column of few values",
       replaced("(is_read, is_from_me", "(is_finished, is_from_me"), "1", Way::chatIndex},
      {"an index led by a column it does not step through",
       replaced("(is_read, is_from_me", "(date, is_from_me"), "1", Way::window},
      {"is_from_me first", replaced("(is_read, is_from_me", "(is_from_me, is_read"), "1",
       Way::window},
      {"a partial index", replaced("is_finished);", "is_finished) WHERE is_read = 0;"), "1",
       Way::window},
      {"2", index, "2", Way::window},
      {"1.5", index, "1.5", Way::window},
      {"a text", index, "'no'", Way::window},
      {"a text of a number, stored as the number", index, "'0'", Way::chatIndex},
      {"a blob", index, "x'00'", Way::window},
      {"2 where the leading column is NULL", index + "UPDATE message SET is_read = NULL;", "2",
       Way::window},
      {"2 behind a text in the leading column", index + "UPDATE message SET is_read = 'x';", "2",
       Way::window},
      {"is_from_me declared as text",
       index + noIndex +
           "ALTER TABLE message RENAME COLUMN is_from_me TO f;"
           "ALTER TABLE message ADD COLUMN is_from_me TEXT;"
           "CREATE INDEX t ON message (is_read, is_from_me);",
       "1", Way::window},
  };
  for (const Case& c : cases) {
    TempDir dir;
    StoreFixture store(dir / "chat.db", std::string(testing::storeSchema) + c.schema);
    for (int i = 0; i < 3; ++i) {
      store.addMessage(store.addChat("+1555000100" + std::to_string(i)),
                       {.date = at(i), .fromMe = i % 2});
    }
    store.exec("UPDATE message SET is_from_me = " + c.value + " WHERE ROWID = 2");
    Texts texts = openedAt(store.file());
    EXPECT_EQ(RecentChats(texts).way(), c.way) << c.name;
  }
}

// A message scheduled to go out later is no message yet, on either way: it
// lists nobody and dates nothing; once its time has passed it counts.
TEST(RecentChatsTest, AMessageStillToGoOutCountsNowhere) {
  using Way = RecentChats::Way;
  TempDir dir;
  StoreFixture store(dir / "chat.db",
                     std::string(testing::storeSchema) + std::string(testing::fromMeIndex));
  const std::int64_t now = storeNow(), later = now + 86400000000000;
  const auto chat = [&](const char* person) { return store.addChat(person); };
  const std::int64_t onlyLater = chat("+15550001001"), gone = chat("+15550001002"),
                     both = chat("+15550001003");
  store.addMessage(onlyLater, {.date = at(1)});
  store.addMessage(onlyLater, {.date = later, .fromMe = 1, .scheduleType = 2});
  store.addMessage(gone, {.date = at(2), .fromMe = 1, .scheduleType = 2});
  store.addMessage(both, {.date = at(3), .fromMe = 1});
  store.addMessage(both, {.date = later, .fromMe = 1, .scheduleType = 2});

  Texts texts = openedAt(store.file());
  const RecentChats recent(texts);
  ASSERT_EQ(recent.way(), Way::chatIndex);
  const Rows expected = {{std::string("+15550001003"), at(3)},
                         {std::string("+15550001002"), at(2)}};
  for (const Way way : {Way::window, Way::chatIndex}) {
    Rows rows = recent.fetch(way, at(0), storeNow());
    for (Row& row : rows) row.resize(2);
    EXPECT_EQ(rows, expected) << (way == Way::window ? "window" : "chat index");
  }
}

// A column of more distinct values than the search steps through is not
// searched to its end: the window answers.
TEST(RecentChatsTest, ALeadingColumnOfManyValuesFallsBack) {
  TempDir dir;
  StoreFixture store(dir / "chat.db",
                     std::string(testing::storeSchema) + std::string(testing::fromMeIndex));
  const auto chat = store.addChat("+15550001000");
  for (int i = 0; i < 100; ++i) store.addMessage(chat, {.date = at(i), .fromMe = 1});
  store.exec("UPDATE message SET is_read = ROWID");
  Texts texts = openedAt(store.file());
  EXPECT_EQ(RecentChats(texts).way(), RecentChats::Way::window);
}

}  // namespace
}  // namespace msgbridge
