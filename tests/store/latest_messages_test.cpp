#include "store/latest_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "jobs/select_lists.h"
#include "store/iso_time.h"
#include "support/generated_store.h"
#include "support/same_up_to_ties.h"
#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::GeneratedStore;
using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

// Where two fetches must agree: the same dates in the same order, the same
// rows for each date; either row of the oldest date may have been kept when
// the count cut through them.
void expectSameLatest(const Rows& walked, const Rows& sorted, std::size_t dateColumn,
                      std::int64_t count, const std::string& what) {
  const bool cut = sorted.size() == static_cast<std::size_t>(count);
  testing::expectSameUpToTies(
      walked, sorted, cut, [dateColumn](const Row& row) { return row[dateColumn]; }, what);
}

// What every fetch must hold to: each message once, and none still to go out.
void expectEachMessageOnceAndSent(const Rows& rows, std::size_t idColumn,
                                  const std::set<std::int64_t>& later, const std::string& what) {
  std::set<std::int64_t> seen;
  for (const Row& row : rows) {
    const auto* id = column<std::int64_t>(row, idColumn);
    ASSERT_NE(id, nullptr) << what;
    EXPECT_TRUE(seen.insert(*id).second) << what << ": message " << *id << " twice";
    EXPECT_FALSE(later.contains(*id)) << what << ": message " << *id << " is still to go out";
  }
}

TEST(LatestTest, TheChatWalkGivesTheConversationStatementsMessages) {
  using Way = LatestMessages::Way;
  struct Fetch {
    const char* job;
    std::string_view columns;
    Conversations conversations;
    std::size_t dateColumn;
    std::size_t idColumn;
    std::int64_t most;
  };
  const Fetch fetches[] = {
      {"threads", ThreadsColumns::list, Conversations::many, ThreadsColumns::date,
       ThreadsColumns::id, 1},
      {"read", ReadColumns::list, Conversations::one, ReadColumns::date, ReadColumns::id, 40}};
  int walked = 0, asked = 0;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    const bool odd = seed % 2 == 0;
    GeneratedStore generated(seed, odd);
    const std::set<std::int64_t> later = generated.later();
    ASSERT_FALSE(later.empty());
    Texts texts = openedAt(generated.file());
    for (const Fetch& fetch : fetches) {
      const LatestMessages latest(texts, fetch.columns, fetch.conversations);
      ASSERT_EQ(latest.way(), Way::chatIndex);
      for (int i = 0; i <= GeneratedStore::people; ++i) {
        const std::string handle = GeneratedStore::person(i);
        for (std::int64_t count = 1; count <= fetch.most; ++count) {
          const std::string what = std::string(fetch.job) + " seed " + std::to_string(seed) + " " +
                                   handle + " count " + std::to_string(count);
          const Rows sorted = latest.fetch(Way::conversation, handle, count, storeNow());
          const std::optional<Rows> through = latest.throughChats(handle, count, storeNow());
          ++asked;
          // Where every date is an integer the trigger keeps, the walk answers.
          if (!odd) {
            ASSERT_TRUE(through) << what;
          }
          expectEachMessageOnceAndSent(sorted, fetch.idColumn, later, what);
          if (through) {
            ++walked;
            expectSameLatest(*through, sorted, fetch.dateColumn, count, what);
            expectEachMessageOnceAndSent(*through, fetch.idColumn, later, what);
          }
          expectSameLatest(latest.fetch(handle, count, storeNow()), sorted, fetch.dateColumn, count,
                           what);
        }
      }
    }
  }
  EXPECT_GT(walked, asked / 2);
}

// A store made before scheduling (no message.schedule_type) is read by the
// same statements without that condition, both ways.
TEST(LatestTest, AStoreThatRecordsNoSchedulingIsReadAsBefore) {
  using Way = LatestMessages::Way;
  TempDir dir;
  StoreFixture store(dir / "chat.db",
                     testing::schemaWith(",\n  schedule_type INTEGER DEFAULT 0", "") +
                         std::string(testing::joinDateTrigger));
  const std::int64_t chat = store.addChat("+15550000001");
  store.exec(
      "INSERT INTO message (guid, date) VALUES ('later', 3124137600000000000);"
      "INSERT INTO chat_message_join VALUES (" +
      std::to_string(chat) + ", last_insert_rowid(), 3124137600000000000)");
  Texts texts = openedAt(store.file());
  const LatestMessages latest(texts, ThreadsColumns::list, Conversations::one);
  ASSERT_EQ(latest.way(), Way::chatIndex);
  for (const Way way : {Way::conversation, Way::chatIndex}) {
    const Rows rows = latest.fetch(way, "+15550000001", 1, storeNow());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][ThreadsColumns::date], Value(std::int64_t{3124137600000000000}));
  }
}

TEST(LatestTest, OnlyAStoreThatKeepsJoinDatesInStepIsWalkedByChat) {
  using Way = LatestMessages::Way;
  const std::string trigger(testing::joinDateTrigger);
  auto replaced = [&trigger](std::string_view from, std::string_view to) {
    return testing::schemaWith(from, to, trigger);
  };
  const std::string noIndex = "DROP INDEX chat_message_join_idx_message_date_id_chat_id;";
  struct Case {
    const char* name;
    std::string extra;
    Way way;
  };
  const Case cases[] = {
      {"Messages' trigger and index", trigger, Way::chatIndex},
      {"no trigger", "", Way::conversation},
      {"the trigger written another way",
       "CREATE TRIGGER update_message_date_after_update_on_message after update of DATE on message"
       " begin update chat_message_join\n\tset message_date = new.date where message_id ="
       " new.rowid; end;",
       Way::chatIndex},
      {"a trigger of another name", replaced("update_message_date_after", "after"),
       Way::conversation},
      {"a trigger that follows nothing",
       replaced("SET message_date = NEW.date", "SET message_date = NEW.ROWID"), Way::conversation},
      {"a trigger on a change of another column", replaced("UPDATE OF date", "UPDATE OF text"),
       Way::conversation},
      {"no index led by chat and date", trigger + noIndex, Way::conversation},
      {"an index of chat and date alone",
       trigger + noIndex + "CREATE INDEX d ON chat_message_join (chat_id, message_date);",
       Way::chatIndex},
      {"an index led by the date",
       trigger + noIndex + "CREATE INDEX d ON chat_message_join (message_date, chat_id);",
       Way::conversation},
      {"a partial index",
       trigger + noIndex +
           "CREATE INDEX d ON chat_message_join (chat_id, message_date) WHERE chat_id > 5;",
       Way::conversation},
  };
  for (const Case& c : cases) {
    TempDir dir;
    StoreFixture store(dir / "chat.db", std::string(testing::storeSchema) + c.extra);
    Texts texts = openedAt(store.file());
    EXPECT_EQ(LatestMessages(texts, ReadColumns::list, Conversations::one).way(), c.way) << c.name;
  }
}

}  // namespace
}  // namespace msgbridge
