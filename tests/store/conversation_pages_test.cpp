#include "store/conversation_pages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "jobs/select_lists.h"
#include "support/generated_store.h"
#include "support/store_fixture.h"

namespace msgbridge {
namespace {

using testing::GeneratedStore;
using testing::JoinDates;
using testing::openedAt;
using testing::storeTimeNow;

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
      {handle, storeTimeNow()});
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
      const LatestMessages latest(texts, ReadColumns::list, Conversations::one);
      for (int i = 0; i <= GeneratedStore::people; ++i) {
        const std::string handle = GeneratedStore::person(i);
        const std::vector<std::int64_t> whole = wholeConversation(texts, handle);
        for (const std::int64_t count : {1, 2, 7, 40}) {
          SCOPED_TRACE("seed " + std::to_string(seed) + " " + handle + " count " +
                       std::to_string(count) +
                       (joinDates == JoinDates::followed ? " walked" : " sorted"));
          std::vector<std::int64_t> visited;
          PageCursor cursor = LatestPage{};
          for (int pages = 0;; ++pages) {
            ASSERT_LE(pages, 1000);
            const ConversationPage page = pageOf(texts, latest, handle, cursor, count);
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
    const std::int64_t now = storeTimeNow();
    const std::int64_t hourAgo = now - 3600 * second;

    // Scheduled before the cursor, for a time that came after it was made.
    const std::int64_t cameDue = store.addMessage(
        chats.front(),
        {.text = "sent later", .date = now - 60 * second, .fromMe = 1, .scheduleType = 2});
    Texts texts = openedAt(generated.file());
    NewerPage since = pageOf(texts, LatestMessages(texts, ReadColumns::list, Conversations::one),
                             handle, LatestPage{}, 5)
                          .newer;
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
      const LatestMessages latest(texts, ReadColumns::list, Conversations::one);
      std::multiset<std::int64_t> listed;
      NewerPage cursor = since;
      for (int pages = 0;; ++pages) {
        ASSERT_LE(pages, 100);
        const ConversationPage page = pageOf(texts, latest, handle, cursor, count);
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
      EXPECT_TRUE(pageOf(texts, latest, handle, cursor, count).rows.empty());
    }
  }
}

}  // namespace
}  // namespace msgbridge
