#include "store/catch_up.h"

#include <algorithm>
#include <limits>

#include "store/message_changes.h"
#include "store/store_continuity.h"

namespace msgbridge {
namespace {

// One below the key, or the key where none is below (a cursor's numbers
// are the host's, never trusted to leave room).
std::int64_t below(std::int64_t key) {
  return key == std::numeric_limits<std::int64_t>::min() ? key : key - 1;
}

bool holds(const std::vector<std::int64_t>& keys, std::int64_t key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void append(PositionedRows& rows, PositionedRows more) {
  rows.insert(rows.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
}

}  // namespace

Reach reachOf(const WholeMessages& whole, std::int64_t newest, const NewerPage* since,
              std::int64_t present) {
  // What a cursor has passed already stays passed, but for what it held.
  std::int64_t above = since != nullptr ? since->seen : 0;
  if (since != nullptr && !since->held.empty()) {
    above = std::min(above, below(*std::min_element(since->held.begin(), since->held.end())));
  }
  Reach out{newest, {}};
  for (const std::int64_t key : whole.notWholeYet(present, above, newest)) {
    if (since != nullptr && key <= since->seen && !holds(since->held, key)) continue;
    if (out.held.size() == mostHeld) {
      // More than a cursor can hold: it stands below the first it cannot.
      out.bound = below(key);
      break;
    }
    out.held.push_back(key);
  }
  return out;
}

NewerPage cursorAt(const Texts& texts, std::int64_t bound, const Reach& reach,
                   std::int64_t present, const NewerPage* since) {
  NewerPage newer{bound, MessagePosition::endOf(present), {}, std::nullopt,
                  ChangesSince{present - MessageChanges::lag, bound, MessagePosition::oldestEnd()}};
  for (const std::int64_t key : reach.held) {
    if (key <= bound) newer.held.push_back(key);
  }
  newer.anchor = since != nullptr && since->seen == bound && since->anchor
                     ? since->anchor
                     : anchorOf(texts, bound);
  return newer;
}

void releaseListed(NewerPage& newer, const std::vector<std::int64_t>& listed,
                   const WholeMessages& whole) {
  std::vector<std::int64_t> both;
  for (const std::int64_t key : listed) {
    if (holds(newer.held, key)) both.push_back(key);
  }
  for (const std::int64_t key : whole.wholeOf(both)) {
    newer.held.erase(std::remove(newer.held.begin(), newer.held.end(), key), newer.held.end());
  }
}

CaughtUp catchUp(const Texts& texts, const WholeMessages& whole, const NewerPage& since,
                 const Reach& reach, std::int64_t count, std::int64_t present,
                 const CatchUpSources& from) {
  // One more than asked for tells whether the count cut it short.
  const auto wanted = static_cast<std::size_t>(count + 1);
  auto left = [&](const PositionedRows& rows) {
    return static_cast<std::int64_t>(wanted - rows.size());
  };
  CaughtUp out;
  out.rows = from.due ? from.due(static_cast<std::int64_t>(wanted)) : PositionedRows{};
  const std::size_t due = out.rows.size();
  if (!since.held.empty() && out.rows.size() < wanted) append(out.rows, from.held(left(out.rows)));
  const std::size_t held = out.rows.size();
  if (out.rows.size() < wanted && reach.bound > since.seen) {
    append(out.rows, from.recorded(left(out.rows)));
  }

  out.more = out.rows.size() > static_cast<std::size_t>(count);
  std::vector<std::int64_t> listed;
  const auto release = [&] {
    for (const PositionedRow& row : out.rows) listed.push_back(row.position.id);
    releaseListed(out.newer, listed, whole);
  };
  if (!out.more) {
    out.newer = cursorAt(texts, reach.bound, reach, present, &since);
    release();
    return out;
  }
  out.rows.resize(static_cast<std::size_t>(count));
  const PositionedRow& last = out.rows.back();
  if (out.rows.size() <= due) {
    // Among the scheduled ones: the rest of them, then all else, again.
    out.newer = since;
    out.newer.due = last.position;
  } else if (out.rows.size() <= held) {
    // Among the held ones: those above it still held, and those not whole.
    out.newer = since;
    out.newer.due = MessagePosition::endOf(present);
    out.newer.held.clear();
    for (const std::int64_t key : since.held) {
      if (key > last.position.id || holds(reach.held, key)) out.newer.held.push_back(key);
    }
  } else {
    out.newer = cursorAt(texts, last.position.id, reach, present, &since);
  }
  out.newer.changes = ChangesSince{present - MessageChanges::lag, out.newer.seen,
                                   MessagePosition::oldestEnd()};
  release();
  return out;
}

}  // namespace msgbridge
