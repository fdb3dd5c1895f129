#include "store/conversation_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "jobs/select_lists.h"
#include "store/iso_time.h"
#include "support/generated_store.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::GeneratedStore;
using testing::JoinDates;
using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

constexpr std::int64_t second = 1000000000;

// The conversation as a host pages through it: its ordinary messages dated
// by an integer, none still to go out, each once, by date and then key.
// Written as plainly as it can be, apart from the statements under test.
std::vector<std::int64_t> wholeConversation(const Texts& texts, const std::string& handle) {
  const Rows rows = texts.must(
      "SELECT DISTINCT m.ROWID, m.date FROM message m\n"
      "JOIN chat_message_join j ON j.message_id = m.ROWID JOIN chat c ON c.ROWID = j.chat_id\n"
      "WHERE c.style = 45 AND c.chat_identifier = ?1 AND m.item_type = 0\n"
      "  AND m.associated_message_type = 0 AND typeof(m.date) = 'integer'\n"
      "  AND NOT (m.schedule_type = 2 AND m.date > ?2)\n"
      "ORDER BY m.date, m.ROWID",
      {handle, storeNow()});
  std::vector<std::int64_t> ids;
  for (const Row& row : rows) ids.push_back(*column<std::int64_t>(row, 0));
  return ids;
}

std::vector<std::int64_t> idsOf(const Rows& rows) {
  std::vector<std::int64_t> ids;
  for (const Row& row : rows) ids.push_back(*column<std::int64_t>(row, ReadColumns::id));
  return ids;
}

// Paging back from the latest page until no page is older visits the whole
// conversation once, in its order, each page full but the last, in both
// ways, on stores with many equal dates, messages in two chats, scheduled
// ones and, in odd stores, dates that are no integer.
TEST(ConversationPagesTest, PagingBackVisitsEveryMessageOnceInOrder) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    for (const JoinDates joinDates : {JoinDates::followed, JoinDates::unfollowed}) {
      GeneratedStore generated(seed, seed % 2 == 0, joinDates);
      Texts texts = openedAt(generated.file());
      const ConversationPages pages(texts, ReadColumns::list);
      for (int i = 0; i <= GeneratedStore::people; ++i) {
        const std::string handle = GeneratedStore::person(i);
        const std::vector<std::int64_t> whole = wholeConversation(texts, handle);
        for (const std::int64_t count : {1, 2, 7, 40}) {
          SCOPED_TRACE("seed " + std::to_string(seed) + " " + handle + " count " +
                       std::to_string(count) +
                       (joinDates == JoinDates::followed ? " walked" : " sorted"));
          std::vector<std::int64_t> visited;
          PageCursor cursor = LatestPage{};
          for (int asked = 0;; ++asked) {
            ASSERT_LE(asked, 1000);
            const ConversationPage page = pages.page(handle, cursor, count, storeNow());
            std::vector<std::int64_t> ids = idsOf(page.rows);
            EXPECT_EQ(page.more, page.older.has_value());
            if (page.more) {
              EXPECT_EQ(ids.size(), static_cast<std::size_t>(count));
            }
            ids.insert(ids.end(), visited.begin(), visited.end());
            visited = std::move(ids);
            if (!page.older) break;
            cursor = *page.older;
          }
          EXPECT_EQ(visited, whole);
        }
      }
    }
  }
}

// Catching up lists every message recorded since the cursor was made, late
// synced old ones with their own dates among them, and a scheduled one whose
// time came since; nothing else, each once, the count at a time, each page
// oldest first; after the last page nothing is left.
TEST(ConversationPagesTest, CatchingUpListsWhatWasRecordedSinceOnce) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    GeneratedStore generated(seed, false,
                             seed % 2 == 0 ? JoinDates::followed : JoinDates::unfollowed);
    testing::StoreFixture& store = generated.fixture();
    const std::string handle = GeneratedStore::person(0);
    const std::vector<std::int64_t> chats = generated.chatsOf(0);
    const std::int64_t now = storeNow();
    const std::int64_t hourAgo = now - 3600 * second;

    // Scheduled before the cursor, for a time that came after it was made.
    const std::int64_t cameDue = store.addMessage(
        chats.front(),
        {.text = "sent later", .date = now - 60 * second, .fromMe = 1, .scheduleType = 2});
    Texts texts = openedAt(generated.file());
    NewerPage since =
        ConversationPages(texts, ReadColumns::list).page(handle, LatestPage{}, 5, now).newer;
    // As if made an hour ago, before that message's time had come.
    since.due = MessagePosition::endOf(hourAgo);

    std::set<std::int64_t> expected{cameDue};
    for (int k = 0; k < 30; ++k) {
      const std::int64_t chat = chats[static_cast<std::size_t>(k) % chats.size()];
      // Old dates as a late sync records them, some shared, and new ones.
      const std::int64_t date = k % 3 == 0 ? 700000000000000000 + (k / 2) * second : now - k;
      const std::int64_t id =
          store.addMessage(chat, {.text = "new " + std::to_string(k), .date = date});
      expected.insert(id);
      if (k % 7 == 0 && chats.size() > 1) {  // in two of the person's chats
        store.link(chats[static_cast<std::size_t>(k + 1) % chats.size()], id, date);
      }
    }
    store.addMessage(chats.front(), {.text = "Loved it", .date = now, .associatedType = 2000});
    store.addMessage(
        chats.front(),
        {.text = "still to go out", .date = now + 3600 * second, .fromMe = 1, .scheduleType = 2});
    store.addMessage(generated.chatsOf(1).front(), {.text = "someone else's", .date = now});

    for (const std::int64_t count : {1, 4, 40}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " count " + std::to_string(count));
      const ConversationPages pages(texts, ReadColumns::list);
      std::multiset<std::int64_t> listed;
      NewerPage cursor = since;
      for (int asked = 0;; ++asked) {
        ASSERT_LE(asked, 100);
        const ConversationPage page = pages.page(handle, cursor, count, storeNow());
        EXPECT_FALSE(page.older);
        const std::vector<std::int64_t> ids = idsOf(page.rows);
        if (page.more) {
          EXPECT_EQ(ids.size(), static_cast<std::size_t>(count));
        }
        for (std::size_t k = 1; k < page.rows.size(); ++k) {
          auto at = [&page](std::size_t n) {
            return MessagePosition{*column<std::int64_t>(page.rows[n], ReadColumns::date),
                                   *column<std::int64_t>(page.rows[n], ReadColumns::id)};
          };
          EXPECT_LT(at(k - 1), at(k)) << "listed oldest first";
        }
        listed.insert(ids.begin(), ids.end());
        cursor = page.newer;
        if (!page.more) break;
      }
      EXPECT_EQ(listed, std::multiset<std::int64_t>(expected.begin(), expected.end()));
      EXPECT_TRUE(pages.page(handle, cursor, count, storeNow()).rows.empty());
    }
  }
}

// A store a live writer fills as Messages does, a piece at a time, and a
// host catching up after every piece.
class PiecesTest : public ::testing::Test {
 protected:
  static constexpr const char* ada = "+15551234567";
  PiecesTest() : store(dir / "chat.db"), chat(store.addChat(ada)) {
    store.addMessage(chat, {.text = "before", .date = now - 3600 * second});
  }

  // The ids each catch-up lists from the cursor on, until none is cut
  // short; the cursor moves on.
  std::vector<std::int64_t> catchUp(std::int64_t count = 40, std::int64_t at = 0) {
    Texts texts = openedAt(store.file());
    const ConversationPages pages(texts, ReadColumns::list);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < 100; ++k) {
      const ConversationPage page = pages.page(ada, cursor, count, at != 0 ? at : now);
      const std::vector<std::int64_t> listed = idsOf(page.rows);
      ids.insert(ids.end(), listed.begin(), listed.end());
      cursor = page.newer;
      if (!page.more) break;
    }
    return ids;
  }
  std::vector<std::int64_t> held() const { return std::get<NewerPage>(cursor).held; }

  TempDir dir;
  StoreFixture store;
  std::int64_t chat;
  const std::int64_t now = storeNow();
  PageCursor cursor = LatestPage{};
};

TEST_F(PiecesTest, AMessageWhoseChatJoinLandsLaterIsListedOnceJoined) {
  catchUp();
  const std::int64_t id = store.addUnjoined({.text = "in pieces", .date = now});
  EXPECT_TRUE(catchUp().empty());
  EXPECT_EQ(held(), std::vector<std::int64_t>{id});
  store.link(chat, id, now);
  EXPECT_EQ(catchUp(), std::vector<std::int64_t>{id});
  EXPECT_TRUE(held().empty());
  EXPECT_TRUE(catchUp().empty());
}

// A photo's body is one U+FFFC until its attachment is joined: listed as
// the store holds it, and again once whole; its caption the same way.
TEST_F(PiecesTest, AMessageWhoseFileLandsLaterComesAgainWhole) {
  catchUp();
  const std::int64_t photo = store.addMessage(chat, {.text = "\uFFFC", .date = now});
  const std::int64_t caption = store.addMessage(chat, {.text = "\uFFFCLook", .date = now + 1});
  const std::int64_t plain = store.addMessage(chat, {.text = "no file", .date = now + 2});
  EXPECT_EQ(catchUp(), (std::vector<std::int64_t>{photo, caption, plain}));
  EXPECT_EQ(held(), (std::vector<std::int64_t>{photo, caption}));
  store.addAttachment(photo);
  EXPECT_EQ(catchUp(), std::vector<std::int64_t>{photo});
  EXPECT_EQ(held(), std::vector<std::int64_t>{caption});
  store.addAttachment(caption);
  EXPECT_EQ(catchUp(), std::vector<std::int64_t>{caption});
  EXPECT_TRUE(catchUp().empty());
}

// Real stores hold old rows that never join a chat: those hold nothing, and
// a recent one holds a cursor only for the window after its date.
TEST_F(PiecesTest, WhatNeverBecomesWholeHoldsNothingPastItsWindow) {
  for (int k = 0; k < 50; ++k) store.addUnjoined({.text = "orphan", .date = now - 86400 * second});
  const std::int64_t recent = store.addUnjoined({.text = "orphan", .date = now - 60 * second});
  catchUp();
  EXPECT_EQ(held(), std::vector<std::int64_t>{recent});
  catchUp(40, now + WholeMessages::window);
  EXPECT_TRUE(held().empty());
  store.link(chat, recent, now);
  EXPECT_TRUE(catchUp().empty()) << "once passed, not listed";
}

// Cut by the count above a held message, catching up still moves on, and
// lists the held one once it is whole.
TEST_F(PiecesTest, ACatchUpCutAboveAHeldMessageMovesOn) {
  catchUp();
  const std::int64_t first = store.addUnjoined({.text = "held", .date = now});
  std::vector<std::int64_t> whole;
  for (int k = 0; k < 5; ++k) {
    whole.push_back(store.addMessage(chat, {.text = "m" + std::to_string(k), .date = now + k}));
  }
  EXPECT_EQ(catchUp(2), whole);
  EXPECT_EQ(held(), std::vector<std::int64_t>{first});
  store.link(chat, first, now);
  EXPECT_EQ(catchUp(2), std::vector<std::int64_t>{first});
}

// More messages in pieces than a cursor holds: it stands below the first
// it cannot hold, and once all are whole each is listed once.
TEST_F(PiecesTest, MoreThanACursorHoldsAreListedOnceEach) {
  catchUp();
  std::vector<std::int64_t> pieces, expected;
  for (std::size_t k = 0; k < mostHeld + 3; ++k) {
    pieces.push_back(store.addUnjoined({.text = "p", .date = now}));
    expected.push_back(store.addMessage(chat, {.text = "w", .date = now}));
  }
  std::vector<std::int64_t> listed = catchUp(3);
  EXPECT_EQ(held().size(), mostHeld);
  for (const std::int64_t id : pieces) store.link(chat, id, now);
  const std::vector<std::int64_t> rest = catchUp(3);
  listed.insert(listed.end(), rest.begin(), rest.end());
  expected.insert(expected.end(), pieces.begin(), pieces.end());
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(held().empty());
}

// Catching up with changes told lists, besides what was recorded since,
// every message recorded before whose tapbacks, edit, unsend or receipts
// changed since, each once across the pages, none also new on its page,
// as a writer changes them between catch-ups, at every count: a burst of
// tapbacks on one message too, and never a message of another
// conversation that a tapback points at.
TEST_F(PiecesTest, ChangesToEarlierMessagesAreToldOnceEach) {
  for (const std::int64_t count : {1, 3, 40}) {
    SCOPED_TRACE("count " + std::to_string(count));
    TempDir here;
    StoreFixture writer(here / "chat.db");
    const std::int64_t mine = writer.addChat(ada);
    std::vector<std::int64_t> old;
    for (int k = 0; k < 12; ++k) {
      old.push_back(writer.addMessage(
          mine, {.text = "old " + std::to_string(k), .date = now - (100 - k) * second,
                 .fromMe = k % 2}));
    }
    writer.addMessage(mine, {.text = "long ago", .date = now - 30LL * 86400 * second, .fromMe = 1});
    const std::int64_t elsewhere =
        writer.addMessage(writer.addChat("+15550000002"), {.text = "bob's", .date = now - second});
    auto guidOf = [&](std::int64_t id) {
      return *column<std::string>(
          openedAt(writer.file()).must("SELECT guid FROM message WHERE ROWID = ?1", {id}).at(0), 0);
    };
    auto set = [&](std::int64_t id, const std::string& assignments) {
      writer.exec("UPDATE message SET " + assignments + " WHERE ROWID = " + std::to_string(id));
    };
    Texts texts = openedAt(writer.file());
    const ConversationPages pages(texts, ReadColumns::list);
    PageCursor at = pages.page(ada, LatestPage{}, count, now).newer;

    // Each round, the writer changes some earlier messages and records a
    // few new ones; the model is what changed and what is new.
    std::int64_t clock = now;
    for (int round = 0; round < 3; ++round) {
      clock += 120 * second;
      std::set<std::int64_t> changed, fresh;
      auto react = [&](std::int64_t target, std::int64_t type) {
        const std::int64_t row =
            writer.addMessage(mine, {.text = "Liked", .date = clock, .associatedType = type});
        set(row, "associated_message_guid = 'p:0/" + guidOf(target) + "'");
        changed.insert(target);
      };
      react(old[static_cast<std::size_t>(round)], 2001);
      react(old[static_cast<std::size_t>(round) + 3], 2000);
      react(old[static_cast<std::size_t>(round) + 3], 3000);
      for (int k = 0; k < 9; ++k) react(old[11], 2000 + k % 6);
      react(elsewhere, 2002);
      changed.erase(elsewhere);
      set(old[6 + static_cast<std::size_t>(round)], "date_edited = " + std::to_string(clock));
      changed.insert(old[6 + static_cast<std::size_t>(round)]);
      set(old[9], "date_delivered = " + std::to_string(clock + round));
      changed.insert(old[9]);
      for (int k = 0; k < 2; ++k) {
        const std::int64_t id = writer.addMessage(mine, {.text = "new", .date = clock + k});
        fresh.insert(id);
      }
      // A tapback on a message new in this round is told with it.
      const std::int64_t tapped = *fresh.begin();
      const std::int64_t row =
          writer.addMessage(mine, {.text = "Loved", .date = clock + 5, .associatedType = 2000});
      set(row, "associated_message_guid = 'p:0/" + guidOf(tapped) + "'");

      std::multiset<std::int64_t> told, listed;
      for (int asked = 0;; ++asked) {
        ASSERT_LE(asked, 100);
        const ConversationPage page =
            pages.page(ada, at, count, clock + 90 * second, Changes::told);
        const std::vector<std::int64_t> news = idsOf(page.rows), changes = idsOf(page.changed);
        EXPECT_LE(news.size(), static_cast<std::size_t>(count));
        EXPECT_LE(changes.size(), static_cast<std::size_t>(count));
        for (const std::int64_t id : changes) {
          EXPECT_EQ(std::count(news.begin(), news.end(), id), 0) << id << " new and changed";
        }
        listed.insert(news.begin(), news.end());
        told.insert(changes.begin(), changes.end());
        at = page.newer;
        if (!page.more) break;
      }
      EXPECT_EQ(listed, std::multiset<std::int64_t>(fresh.begin(), fresh.end())) << round;
      // Each change told once; a message new on an earlier page of the
      // same catch-up may come again with a tapback it was listed with.
      for (const std::int64_t id : changed) {
        EXPECT_EQ(told.count(id), 1u) << id << " in round " << round;
      }
      for (const std::int64_t id : told) {
        EXPECT_TRUE(changed.contains(id) || fresh.contains(id)) << id << " in round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace msgbridge
