#include "store/conversation_pages.h"

#include <algorithm>
#include <limits>
#include <variant>

#include "store/newest_key.h"

namespace msgbridge {
namespace {

// One more than asked for tells whether the count cut the page short.
PositionedRows cutTo(PositionedRows rows, std::int64_t count, bool& more) {
  more = rows.size() > static_cast<std::size_t>(count);
  if (more) rows.resize(static_cast<std::size_t>(count));
  return rows;
}

Rows rowsOf(PositionedRows&& rows) {
  Rows out;
  out.reserve(rows.size());
  for (PositionedRow& row : rows) out.push_back(std::move(row.row));
  return out;
}

}  // namespace

ConversationPage pageOf(const Texts& texts, const LatestMessages& latest, const std::string& handle,
                        const PageCursor& cursor, std::int64_t count) {
  constexpr std::int64_t anyKey = std::numeric_limits<std::int64_t>::max();
  // Read before the page: every message recorded after it is left to the
  // next catch-up, and none listed here comes again there.
  const std::int64_t newest = newestMessageKey(texts);
  // From the present on, a message scheduled now is one whose time comes.
  const NewerPage fromNow{newest, MessagePosition::endOf(latest.present())};
  ConversationPage page;
  page.newer = fromNow;

  if (const auto* since = std::get_if<NewerPage>(&cursor)) {
    PositionedRows rows = cutTo(
        latest.recordedSince(handle, since->seen, since->due, newest, count + 1), count, page.more);
    if (page.more) {
      // The next catch-up starts after the last one fetched, in the order
      // recorded: among the scheduled ones by its position, else by its key,
      // past every scheduled one (all came first).
      const PositionedRow& last = rows.back();
      page.newer = last.position.id > since->seen ? NewerPage{last.position.id, fromNow.due}
                                                  : NewerPage{since->seen, last.position};
    }
    std::sort(rows.begin(), rows.end(), [](const PositionedRow& a, const PositionedRow& b) {
      return a.position < b.position;
    });
    page.rows = rowsOf(std::move(rows));
    return page;
  }

  const auto* back = std::get_if<OlderPage>(&cursor);
  // The latest page holds what was recorded by the key read above, so that
  // catching up from it neither misses nor repeats a message; a page back
  // reaches whatever is older than the page before it.
  PositionedRows rows = cutTo(
      back != nullptr ? latest.before(handle, back->before, anyKey, count + 1)
                      : latest.before(handle, MessagePosition::newestEnd(), newest, count + 1),
      count, page.more);
  if (page.more) page.older = OlderPage{rows.back().position};
  std::reverse(rows.begin(), rows.end());
  page.rows = rowsOf(std::move(rows));
  return page;
}

}  // namespace msgbridge
