#include "store/store_continuity.h"

#include "app/stop.h"
#include "store/schema.h"

namespace msgbridge {

std::optional<std::uint32_t> anchorOf(const Texts& texts, std::int64_t key) {
  // A store whose messages have no guid (the layout does not ask for one)
  // anchors nothing: its cursors are judged by the high-water key alone.
  if (!hasColumn(texts, "message", "guid").value_or(false)) return std::nullopt;
  const Rows rows = texts.must(guidOfKeySql, {key});
  const auto* guid = rows.empty() ? nullptr : column<std::string>(rows.front(), 0);
  if (guid == nullptr) return std::nullopt;
  return guidHash(*guid);
}

void requireSameStore(const Texts& texts, const NewerPage& cursor) {
  if (cursor.seen <= 0) return;  // made on an empty store: nothing to compare
  // A store without the table (one whose keys Messages did not give) fails
  // the statement, and says nothing.
  if (const std::optional<Rows> rows = texts.rows(highWaterSql); rows && !rows->empty()) {
    const auto* seq = column<std::int64_t>(rows->front(), 0);
    if (seq != nullptr && *seq < cursor.seen) stop(Stop::anotherStore);
  }
  if (!cursor.anchor) return;
  const std::optional<std::uint32_t> now = anchorOf(texts, cursor.seen);
  if (now && *now != *cursor.anchor) stop(Stop::anotherStore);
}

}  // namespace msgbridge
