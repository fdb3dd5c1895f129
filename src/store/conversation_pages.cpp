#include "store/conversation_pages.h"

#include <algorithm>
#include <limits>

#include "store/catch_up.h"
#include "store/newest_key.h"
#include "store/schema.h"
#include "store/store_continuity.h"

namespace msgbridge {
namespace {

constexpr std::int64_t anyKey = std::numeric_limits<std::int64_t>::max();

void append(PositionedRows& rows, PositionedRows more) {
  rows.insert(rows.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
}

Rows rowsOf(PositionedRows&& rows) {
  Rows out;
  out.reserve(rows.size());
  for (PositionedRow& row : rows) out.push_back(std::move(row.row));
  return out;
}

}  // namespace

ConversationPages::ConversationPages(const Texts& texts, std::string_view columns)
    : texts_(texts),
      way_(fetchWayOf(texts)),
      whole_(texts),
      changes_(texts),
      statements_(columns, schedulingOf(texts), whole_.andWhole()) {}

ConversationPage ConversationPages::page(const std::string& conversation, const PageCursor& cursor,
                                         std::int64_t count, std::int64_t present,
                                         Changes changes) const {
  const auto* since = std::get_if<NewerPage>(&cursor);
  if (since != nullptr) requireSameStore(texts_, *since);
  // Read before the page: every message recorded after it is left to the
  // next catch-up, and none listed here comes again there. What is not
  // whole yet is looked for before the messages are, so that a message
  // whole by then is whole when they are read.
  const std::int64_t newest = newestMessageKey(texts_);
  const Reach reached = reachOf(whole_, newest, since, present);
  if (since != nullptr) {
    std::vector<std::int64_t> listed;
    ConversationPage page = catchUp(conversation, *since, reached, count, present, listed);
    if (changes == Changes::told && since->changes) {
      tellChanges(page, conversation, *since, listed, count, present);
    } else {
      page.newer.changes = ChangesSince{present - MessageChanges::lag, page.newer.seen,
                                         MessagePosition::oldestEnd()};
    }
    return page;
  }

  const auto* back = std::get_if<OlderPage>(&cursor);
  // The latest page holds what was recorded by the bound, so that catching
  // up from it neither misses nor repeats a message; a page back reaches
  // whatever is older than the page before it.
  PositionedRows rows =
      back != nullptr
          ? before(conversation, back->before, anyKey, count + 1, present)
          : before(conversation, MessagePosition::newestEnd(), reached.bound, count + 1, present);
  ConversationPage page;
  page.newer = cursorAt(texts_, reached.bound, reached, present, nullptr);
  page.more = rows.size() > static_cast<std::size_t>(count);
  if (page.more) {
    rows.resize(static_cast<std::size_t>(count));
    page.older = OlderPage{rows.back().position};
  }
  std::vector<std::int64_t> listed;
  for (const PositionedRow& row : rows) listed.push_back(row.position.id);
  releaseListed(page.newer, listed, whole_);
  std::reverse(rows.begin(), rows.end());
  page.rows = rowsOf(std::move(rows));
  return page;
}

ConversationPage ConversationPages::catchUp(const std::string& conversation, const NewerPage& since,
                                            const Reach& reached, std::int64_t count,
                                            std::int64_t present,
                                            std::vector<std::int64_t>& listed) const {
  CatchUpSources from;
  if (!statements_.dueSince.empty()) {
    from.due = [&](std::int64_t n) {
      return positioned(texts_.must(statements_.dueSince, {conversation, n, present, since.seen,
                                                           since.due.date, since.due.id}));
    };
  }
  from.held = [&](std::int64_t n) {
    Args args{conversation, n, present};
    for (std::size_t k = 0; k < mostHeld; ++k) {
      args.emplace_back(k < since.held.size() ? since.held[k] : std::int64_t{0});
    }
    return positioned(texts_.must(statements_.heldWhole, args));
  };
  from.recorded = [&](std::int64_t n) {
    return joinedSince(conversation, since.seen, reached.bound, n, present);
  };
  CaughtUp caught = msgbridge::catchUp(texts_, whole_, since, reached, count, present, from);
  ConversationPage page;
  page.newer = std::move(caught.newer);
  page.more = caught.more;
  std::sort(caught.rows.begin(), caught.rows.end(),
            [](const PositionedRow& a, const PositionedRow& b) { return a.position < b.position; });
  for (const PositionedRow& row : caught.rows) listed.push_back(row.position.id);
  page.rows = rowsOf(std::move(caught.rows));
  return page;
}

void ConversationPages::tellChanges(ConversationPage& page, const std::string& conversation,
                                    const NewerPage& since, const std::vector<std::int64_t>& listed,
                                    std::int64_t count, std::int64_t present) const {
  const MessageChanges::Found found = changes_.since(
      conversation, *since.changes, page.newer.seen, listed, count, !page.more, present);
  page.newer.changes = found.next;
  page.more = page.more || found.cut;
  PositionedRows rows;
  for (std::size_t start = 0; start < found.keys.size(); start += PageStatements::keysAsked) {
    Args args{conversation, count, present};
    for (std::size_t k = start; k < start + PageStatements::keysAsked; ++k) {
      args.emplace_back(k < found.keys.size() ? found.keys[k] : std::int64_t{0});
    }
    append(rows, positioned(texts_.must(statements_.byKeys, args)));
  }
  std::sort(rows.begin(), rows.end(), [](const PositionedRow& a, const PositionedRow& b) {
    return a.position < b.position;
  });
  page.changed = rowsOf(std::move(rows));
}

PositionedRows ConversationPages::before(const std::string& conversation, MessagePosition position,
                                         std::int64_t newest, std::int64_t count,
                                         std::int64_t present) const {
  if (way_ == FetchWay::chatIndex) {
    if (std::optional<PositionedRows> rows =
            walkChats(texts_, statements_.chatBefore, conversation, count, present,
                      {position.date, position.id, newest})) {
      return std::move(*rows);
    }
  }
  return positioned(
      texts_.must(statements_.conversationBefore,
                  {conversation, count, present, position.date, position.id, newest}));
}

PositionedRows ConversationPages::joinedSince(const std::string& conversation, std::int64_t seen,
                                              std::int64_t bound, std::int64_t count,
                                              std::int64_t present) const {
  PositionedRows rows;
  // Each of the person's chats by the join's own key, merged by key: a
  // message joined to two of them counts once.
  for (const Row& chat : texts_.must(handleChatsSql, {conversation})) {
    const auto* id = column<std::int64_t>(chat, 0);
    if (id == nullptr) continue;
    append(rows, positioned(texts_.must(statements_.joinedSince,
                                        {conversation, *id, count, present, seen, bound})));
  }
  std::sort(rows.begin(), rows.end(), [](const PositionedRow& a, const PositionedRow& b) {
    return a.position.id < b.position.id;
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const PositionedRow& a, const PositionedRow& b) {
                           return a.position.id == b.position.id;
                         }),
             rows.end());
  if (rows.size() > static_cast<std::size_t>(count)) rows.resize(static_cast<std::size_t>(count));
  return rows;
}

}  // namespace msgbridge
