/*
 * Lists what the store recorded after a cursor across the watched conversations, or across every
 * one-to-one chat when none is named, and makes the cursor for the next call. The constructor
 * builds one SQL statement per kind of news, and an empty statement means the store lacks that
 * kind. A call to since() hands the new-message statements to catchUp as sources, then tellChanges
 * adds earlier messages that were altered and moves the cursor's change marks. The statements
 * share numbered parameters, with the watched identifiers last, so each argument list must end
 * just before their first number.
 */
#include "store/recorded_since.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/catch_up.h"
#include "store/messages_by_guid.h"
#include "store/newest_key.h"
#include "store/page_statements.h"
#include "store/schema.h"
#include "store/store_continuity.h"
#include "text/reaction_target.h"

namespace msgbridge {
namespace {

// " AND" first: c is one of the watched conversations, the identifiers
// bound from ?n on; nothing where every one is watched.
std::string andWatched(std::size_t watched, int n) {
  // No watched identifiers means no condition and no parameters, which agrees with rows() then
  // appending nothing. With two watched and n = 6 the text is " AND c.chat_identifier IN (?6,
  // ?7)".
  if (watched == 0) return "";
  std::string sql = " AND c.chat_identifier IN (";
  for (std::size_t k = 0; k < watched; ++k) {
    sql += (k == 0 ? "?" : ", ?") + std::to_string(n + static_cast<int>(k));
  }
  return sql + ")";
}

// Every one-to-one chat's messages by their own key: the position, the
// chat's identifier, then the columns given, with the conditions given.
std::string overChats(std::string_view columns, const std::string& conditions,
                      std::string_view tail) {
  // The statement's lines kept as SQL.
  // clang-format off
  return "SELECT m.date, m.ROWID, c.chat_identifier" +
         (columns.empty() ? std::string() : ", " + std::string(columns)) + "\n"
         "FROM message m\n"
         "CROSS JOIN chat_message_join j ON j.message_id = m.ROWID\n"
         "CROSS JOIN chat c ON c.ROWID = j.chat_id\n"
         "WHERE " + filter::oneToOneChat + "\n"
         "  AND " + conditions + std::string(tail);
  // clang-format on
}

// Reads the present from ?3, so a statement using this must bind it there. The statement for
// changed messages gives ?3 another meaning and therefore spells out its conditions without this
// helper.
std::string ordinary(Scheduling scheduling) {
  return std::string(filter::ordinaryMessage) + filter::andNotScheduledAfter(scheduling, 3) +
         std::string(filter::andPlacedDate);
}

}  // namespace

RecordedSince::RecordedSince(const Texts& texts, std::string_view columns,
                             std::vector<std::string> watched)
    : texts_(texts), watched_(std::move(watched)), whole_(texts), changes_(texts) {
  const Scheduling scheduling = schedulingOf(texts);
  const std::size_t n = watched_.size();
  // ?2 the count, ?3 the present; ?1 is bound to nothing the statements
  // read, so that every statement numbers its own from ?4 as the pages' do.
  joined_ = overChats(columns, ordinary(scheduling) + " AND m.ROWID > ?4 AND m.ROWID <= ?5",
                      andWatched(n, 6) + "\nORDER BY m.ROWID LIMIT ?2");
  if (scheduling == Scheduling::recorded) {
    due_ = overChats(columns, ordinary(scheduling) + filter::andScheduledAfter(4),
                     andWatched(n, 7) + "\nORDER BY m.date, m.ROWID LIMIT ?2");
  }
  // The held keys fill ?4 to ?11 (mostHeld is 8), so the watched identifiers begin at ?12. A
  // larger mostHeld moves both together.
  held_ = overChats(columns,
                    ordinary(scheduling) + filter::andKeyIn(4, mostHeld) + whole_.andWhole(),
                    andWatched(n, 4 + static_cast<int>(mostHeld)) + "\nORDER BY m.ROWID LIMIT ?2");
  byKeys_ = overChats(columns, ordinary(scheduling) + filter::andKeyIn(4, PageStatements::keysAsked),
                      andWatched(n, 4 + static_cast<int>(PageStatements::keysAsked)) +
                          "\nORDER BY m.date, m.ROWID LIMIT ?2");
  // The text of tapbacksSql only tells whether the store can give tapbacks; the statement run is
  // the one built here, over the watched chats.
  if (!changes_.tapbacksSql().empty()) {
    tapbacks_ = overChats("m.associated_message_guid",
                          std::string(MessageChanges::tapbackRow) +
                              " AND m.ROWID > ?4 AND m.ROWID <= ?5",
                          andWatched(n, 6) + "\nORDER BY m.ROWID LIMIT ?2");
  }
  if (!changes_.changedSince().empty()) {
    // ?3 here the earliest date looked at, ?4 the key seen; after the
    // position reached (?8, ?9) by date, at most ?10.
    changed_ = overChats("", std::string(filter::ordinaryMessage) +
                                 std::string(filter::andPlacedDate) +
                                 " AND m.date >= ?3 AND m.ROWID <= ?4 AND " +
                                 changes_.changedSince() + " AND (m.date, m.ROWID) > (?8, ?9)",
                         andWatched(n, 11) + "\nORDER BY m.date, m.ROWID LIMIT ?10");
  }
}

PositionedRows RecordedSince::rows(const std::string& sql, Args args) const {
  // The identifiers take the numbers right after the caller's arguments. A caller that passes one
  // value too few or too many would shift them onto the wrong parameters.
  args.insert(args.end(), watched_.begin(), watched_.end());
  PositionedRows out = positioned(texts_.must(sql, args));
  // A message joined to two chats of one conversation came once for each.
  std::set<std::int64_t> seen;
  // Keeps the first row of each key and the order of the rest. The statement's LIMIT counted the
  // repeats, so the result can be shorter than the number asked for.
  out.erase(std::remove_if(out.begin(), out.end(),
                           [&seen](const PositionedRow& row) {
                             return !seen.insert(row.position.id).second;
                           }),
            out.end());
  return out;
}

NewerPage RecordedSince::now(std::int64_t present) const {
  const std::int64_t newest = newestMessageKey(texts_);
  const Reach reached = reachOf(whole_, newest, nullptr, present);
  return cursorAt(texts_, reached.bound, reached, present, nullptr);
}

Recorded RecordedSince::since(const NewerPage& cursor, std::int64_t count, std::int64_t present,
                              Changes changes) const {
  // Comes before any key of the cursor is used, since a key means something only in the store that
  // gave it.
  requireSameStore(texts_, cursor);
  const std::int64_t newest = newestMessageKey(texts_);
  const Reach reached = reachOf(whole_, newest, &cursor, present);
  CatchUpSources from;
  // Without a statement for due messages the source stays unset. The sources capture locals by
  // reference, so they must not outlive this call.
  if (!due_.empty()) {
    from.due = [&](std::int64_t n) {
      return rows(due_, {0, n, present, cursor.seen, cursor.due.date, cursor.due.id});
    };
  }
  from.held = [&](std::int64_t n) {
    Args args{0, n, present};
    for (std::size_t k = 0; k < mostHeld; ++k) {
      // Unused places are filled with 0 to keep the argument count fixed, whatever number of keys
      // the cursor holds.
      args.emplace_back(k < cursor.held.size() ? cursor.held[k] : std::int64_t{0});
    }
    return rows(held_, args);
  };
  from.recorded = [&](std::int64_t n) {
    return rows(joined_, {0, n, present, cursor.seen, reached.bound});
  };
  CaughtUp caught = catchUp(texts_, whole_, cursor, reached, count, present, from);

  Recorded out;
  out.newer = std::move(caught.newer);
  out.more = caught.more;
  std::vector<std::int64_t> listed;
  for (PositionedRow& row : caught.rows) {
    // These keys let tellChanges leave out messages this reply already gives in full.
    listed.push_back(row.position.id);
    const auto* identifier = column<std::string>(row.row, 0);
    std::string conversation = identifier != nullptr ? *identifier : std::string();
    // Takes the identifier off, so that the row holds just the columns the caller asked for.
    row.row.erase(row.row.begin());
    out.messages.push_back({std::move(conversation), std::move(row.row)});
  }
  if (changes == Changes::told && cursor.changes) {
    tellChanges(out, cursor, listed, count, present);
  }
  return out;
}

// Needs since.changes to be set, and out.newer and out.more as catchUp left them: the new seen key
// is the upper bound for all changes told here. Tapbacks come first, the other changes only if
// nothing was left over, and the two share the limit of count messages.
void RecordedSince::tellChanges(Recorded& out, const NewerPage& since,
                                const std::vector<std::int64_t>& listed, std::int64_t count,
                                std::int64_t present) const {
  const ChangesSince& from = *since.changes;
  const std::int64_t seen = out.newer.seen;
  const std::set<std::int64_t> shown(listed.begin(), listed.end());
  ChangesSince next = from;
  next.key = std::max(from.key, seen);
  bool cut = false;
  std::set<std::int64_t> changed;

  // Tapbacks recorded since, by key, until count messages are reached.
  if (!tapbacks_.empty() && seen > from.key) {
    // Asks for more rows than messages, because several tapbacks may be on one message: a count of
    // 10 reads up to 44 rows.
    const std::int64_t asked = (count + 1) * 4;
    Args args{0, asked, present, from.key, seen};
    args.insert(args.end(), watched_.begin(), watched_.end());
    const Rows found = texts_.must(tapbacks_, args);
    std::map<std::string, std::vector<std::string>> guidsOf;  // by conversation
    std::set<std::pair<std::string, std::string>> targets;
    // Goes back to the old mark and advances row by row, so that a cut leaves the mark on the last
    // tapback taken in.
    next.key = from.key;
    for (const Row& row : found) {
      const auto* key = column<std::int64_t>(row, 1);
      const auto* conversation = column<std::string>(row, 2);
      const auto* text = column<std::string>(row, 3);
      if (key == nullptr) continue;
      const std::optional<ReactionTarget> target =
          text != nullptr ? reactionTarget(*text) : std::nullopt;
      const std::pair<std::string, std::string> on{conversation ? *conversation : "",
                                                   target ? target->guid : ""};
      // Only a new target can exceed the limit; further tapbacks on a known one still pass. With a
      // count of 2 and keys 101 on A, 102 on B, 103 on A and 104 on C, the loop stops at 104 and
      // the next call resumes after 103. Tapbacks without a readable target share one place per
      // conversation.
      if (!targets.contains(on) && targets.size() == static_cast<std::size_t>(count)) {
        cut = true;
        break;
      }
      if (targets.insert(on).second && target) guidsOf[on.first].push_back(on.second);
      next.key = *key;
    }
    // A full result may have left rows unread, so it counts as cut unless the mark already reached
    // seen.
    if (!cut && static_cast<std::int64_t>(found.size()) == asked) cut = next.key < seen;
    if (!cut) next.key = std::max(from.key, seen);
    for (const auto& [conversation, guids] : guidsOf) {
      for (const auto& [guid, key] : messagesByGuid(texts_, guids, conversation)) {
        // A target above seen is not told as a change, since it lies beyond what this cursor
        // covers.
        if (key <= seen && !shown.contains(key)) changed.insert(key);
      }
    }
  }

  // The other changes, once the tapbacks and the new messages are all told.
  if (!cut && !out.more && !changed_.empty()) {
    // The scan starts at the earlier of the two window starts, so one statement serves both kinds,
    // or at the resumed position's date if that is later. With edits at 1000, receipts at 400 and
    // a position dated 700, it starts at 700.
    const std::int64_t edits = from.at - MessageChanges::editWindow;
    const std::int64_t receipts = present - MessageChanges::receiptWindow;
    std::vector<MessagePosition> others;
    // Allows for rows dropped below as already listed or changed. With a count of 10, 3 listed and
    // 2 changed, 16 are asked for; dropping those 5 still leaves 11, enough to show that some do
    // not fit.
    const std::int64_t asked =
        count + 1 + static_cast<std::int64_t>(listed.size() + changed.size());
    for (const PositionedRow& row :
         rows(changed_, {0, 0, std::max(std::min(edits, receipts), from.after.date), seen,
                         from.at, edits, receipts, from.after.date, from.after.id, asked})) {
      if (row.position > from.after && !shown.contains(row.position.id) &&
          !changed.contains(row.position.id)) {
        others.push_back(row.position);
      }
    }
    std::sort(others.begin(), others.end());
    const std::size_t room = static_cast<std::size_t>(count) - changed.size();
    if (others.size() > room) {
      others.resize(room);
      cut = true;
      // Resumes after the last message that fitted, while the time mark stays as it was, so the
      // next call looks at the same span of changes. With no room at all the position does not
      // move.
      next.after = others.empty() ? from.after : others.back();
    }
    for (const MessagePosition& at : others) changed.insert(at.id);
  }
  // Only a complete pass moves the time mark and resets the position. The mark is set back from
  // the present by lag, so the next pass overlaps this one by that much.
  if (!cut && !out.more) next = {present - MessageChanges::lag, next.key, MessagePosition::oldestEnd()};
  out.newer.changes = next;
  out.more = out.more || cut;

  const std::vector<std::int64_t> keys(changed.begin(), changed.end());
  PositionedRows found;
  for (std::size_t start = 0; start < keys.size(); start += PageStatements::keysAsked) {
    Args args{0, count, present};
    for (std::size_t k = start; k < start + PageStatements::keysAsked; ++k) {
      // Pads the last batch to 40 keys, ?4 to ?43, so that the watched identifiers still begin at
      // ?44.
      args.emplace_back(k < keys.size() ? keys[k] : std::int64_t{0});
    }
    PositionedRows some = rows(byKeys_, args);
    found.insert(found.end(), std::make_move_iterator(some.begin()),
                 std::make_move_iterator(some.end()));
  }
  // Batches were cut by key and ordered only within themselves, so the whole needs sorting by
  // position.
  std::sort(found.begin(), found.end(),
            [](const PositionedRow& a, const PositionedRow& b) { return a.position < b.position; });
  for (PositionedRow& row : found) {
    const auto* identifier = column<std::string>(row.row, 0);
    std::string conversation = identifier != nullptr ? *identifier : std::string();
    row.row.erase(row.row.begin());
    out.changed.push_back({std::move(conversation), std::move(row.row)});
  }
}

}  // namespace msgbridge
