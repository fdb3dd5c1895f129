#include "store/latest_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "jobs/select_lists.h"
#include "support/same_up_to_ties.h"
#include "support/schema_edit.h"
#include "support/seeded_store.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

// A store as Messages keeps it, made from a seed: several one-to-one chats
// per person beside group chats and other people's, reactions and other
// items crowding the newest end, many equal dates, dates in seconds and in
// nanoseconds, dates changed after the fact (the trigger follows them), odd
// values in the columns the jobs read and, when `odd`, in the dates too;
// messages in two chats of a person at once, and messages scheduled to go
// out, some of them still to go out. The newer half of the rows stays in
// the WAL.
class GeneratedStore : public testing::SeededStore {
 public:
  static constexpr int people = 4;
  static std::string person(int i) { return "+1555000000" + std::to_string(i); }

  GeneratedStore(std::uint64_t seed, bool odd)
      : SeededStore(seed,
                    std::string(testing::storeSchema) + std::string(testing::joinDateTrigger)) {
    std::vector<std::int64_t> chats;
    for (int i = 0; i < people; ++i) {
      for (int n = 1 + below(3); n > 0; --n) chats.push_back(store_.addChat(person(i)));
      chats.push_back(store_.addChat(person(i), 43));
    }
    chats.push_back(store_.addChat("+15559999999"));

    const int messages = 300 + below(300);
    for (int k = 0; k < messages; ++k) {
      if (k == messages / 2) checkpointHalf();
      const bool newest = k > messages * 4 / 5;
      const std::int64_t chat = anyOf(chats);
      const bool scheduled = below(12) == 0;
      // Half the scheduled ones still to go out, in 2100.
      const std::int64_t dated =
          scheduled && below(2) == 0 ? 3124137600000000000 + k * std::int64_t{1000000000} : date(k);
      const std::int64_t id = store_.addMessage(
          chat, {
                    .text = below(10) == 0 ? std::nullopt
                                           : std::optional<std::string>("m" + std::to_string(k)),
                    .date = dated,
                    .fromMe = below(2),
                    .itemType = below(newest ? 3 : 12) == 0 ? 1 + below(5) : 0,
                    .associatedType = below(newest ? 3 : 12) == 0 ? 2000 + below(6) : 0,
                    .attachment = below(5) == 0,
                    .scheduleType = scheduled ? 2 : 0,
                });
      // Now and then in two chats at once, as Messages may record it.
      if (const std::int64_t also = anyOf(chats); also != chat && below(15) == 0) {
        store_.link(also, id, dated);
      }
      const std::string row = " WHERE ROWID = " + std::to_string(id);
      switch (below(odd ? 30 : 24)) {
        case 0:
          store_.exec("UPDATE message SET date = " + std::to_string(date(below(messages))) + row);
          break;
        case 1:
          store_.exec("UPDATE message SET is_from_me = NULL" + row);
          break;
        case 2:
          store_.exec("UPDATE message SET is_from_me = 'yes'" + row);
          break;
        case 3:
          store_.exec("UPDATE message SET cache_has_attachments = 1.5" + row);
          break;
        case 4:
          store_.exec("UPDATE message SET text = x'00ff'" + row);
          break;
        case 24:
          store_.exec("UPDATE message SET date = NULL" + row);
          break;
        case 25:
          store_.exec("UPDATE message SET date = 'soon'" + row);
          break;
        case 26:
          store_.exec("UPDATE message SET date = 1.25" + row);
          break;
        case 27:
          store_.exec("UPDATE message SET item_type = NULL" + row);
          break;
        default:
          break;
      }
    }
  }

  // The messages still to go out: scheduled, dated after now.
  std::set<std::int64_t> later() {
    std::set<std::int64_t> ids;
    const Rows rows = testing::openedAt(file()).must(
        "SELECT ROWID FROM message WHERE schedule_type = 2 AND date > ?1",
        {testing::storeTimeNow()});
    for (const Row& row : rows) ids.insert(*column<std::int64_t>(row, 0));
    return ids;
  }

 private:
  // Few distinct values, so that many messages share a date; one in five
  // dated in seconds, which sort before every date in nanoseconds.
  std::int64_t date(int k) {
    const std::int64_t step = k / 3 + below(4);
    return below(5) == 0 ? 700000000 + step : 700000000000000000 + step * 1000000000;
  }
};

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
          const Rows sorted = latest.fetch(Way::conversation, handle, count);
          const std::optional<Rows> through = latest.throughChats(handle, count);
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
          expectSameLatest(latest.fetch(handle, count), sorted, fetch.dateColumn, count, what);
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
  store.exec("INSERT INTO message (guid, date) VALUES ('later', 3124137600000000000);"
             "INSERT INTO chat_message_join VALUES (" + std::to_string(chat) +
             ", last_insert_rowid(), 3124137600000000000)");
  Texts texts = openedAt(store.file());
  const LatestMessages latest(texts, ThreadsColumns::list, Conversations::one);
  ASSERT_EQ(latest.way(), Way::chatIndex);
  for (const Way way : {Way::conversation, Way::chatIndex}) {
    const Rows rows = latest.fetch(way, "+15550000001", 1);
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
