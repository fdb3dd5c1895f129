#include "store/message_changes.h"

#include <algorithm>
#include <limits>
#include <set>

#include "store/filter.h"
#include "store/messages_by_guid.h"
#include "store/schema.h"
#include "text/reaction_target.h"

namespace msgbridge {
namespace {

// The message a reaction row's target text names; empty for no target.
std::string guidOf(std::string_view text) {
  const std::optional<ReactionTarget> target = reactionTarget(text);
  return target ? target->guid : std::string();
}

}  // namespace

// The rows that change a tapback: adds and removals, the earlier sticker.
const std::string_view MessageChanges::tapbackRow =
    "(m.associated_message_type = 1000 OR m.associated_message_type BETWEEN 2000 AND 2007"
    " OR m.associated_message_type BETWEEN 3000 AND 3007)";

namespace {

std::string oneChat(std::string_view columns, const std::string& conditions,
                    std::string_view order) {
  // The statement's lines kept as SQL.
  // clang-format off
  return "SELECT " + std::string(columns) + "\n"
         "FROM chat c\n"
         "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
         "JOIN message m ON m.ROWID = j.message_id\n"
         "WHERE c.ROWID = ?2 AND " + filter::chatOfHandle + "\n"
         "  AND " + conditions + std::string(order);
  // clang-format on
}

using Columns = std::set<std::string, std::less<>>;

// "(a OR b)" of the conditions on the columns the store has; empty when
// it has none.
std::string anyOf(const Columns& recorded, std::initializer_list<std::string_view> columns) {
  std::string any;
  for (const std::string_view name : columns) {
    if (!recorded.contains(name)) continue;
    any += (any.empty() ? "" : " OR ") + std::string("IFNULL(m.") + std::string(name) +
           ", 0) > ?5";
  }
  return any.empty() ? any : "(" + any + ")";
}

}  // namespace

MessageChanges::MessageChanges(const Texts& texts) : texts_(texts) {
  const Columns recorded = columnsOf(texts, "message").value_or(Columns{});
  if (recorded.contains("associated_message_guid")) {
    tapbacks_ = oneChat("j.message_id, m.associated_message_guid",
                        std::string(tapbackRow) + " AND j.message_id > ?3 AND j.message_id <= ?4",
                        "\nORDER BY j.message_id LIMIT ?5");
  }
  const std::string edited = anyOf(recorded, {"date_edited", "date_retracted"});
  const std::string received = anyOf(recorded, {"date_delivered", "date_read"});
  std::string& either = either_;
  if (!edited.empty()) either = "(m.date >= ?6 AND " + edited + ")";
  if (!received.empty()) {
    either += (either.empty() ? "" : " OR ") + std::string("(m.date >= ?7 AND ") + received + ")";
  }
  if (!either.empty()) {
    either = "(" + either + ")";
    // After the position reached (?8, ?9) in the walk's order, at most ?10:
    // a catch-up cut short goes on without reading again what it gave.
    changed_ = oneChat("m.date, m.ROWID",
                       std::string(filter::ordinaryMessage) + std::string(filter::andPlacedDate) +
                           "\n  AND j.message_date >= ?3 AND j.message_id <= ?4 AND " + either +
                           "\n  AND (j.message_date, j.message_id) > (?8, ?9)",
                       "\nORDER BY j.message_date, j.message_id LIMIT ?10");
  }
}

MessageChanges::Found MessageChanges::since(const std::string& conversation,
                                            const ChangesSince& from, std::int64_t seen,
                                            const std::vector<std::int64_t>& listed,
                                            std::int64_t count, bool complete,
                                            std::int64_t present) const {
  Found found{{}, from, false};
  found.next.key = std::max(from.key, seen);
  const Rows chats = texts_.must(handleChatsSql, {conversation});
  const std::set<std::int64_t> shown(listed.begin(), listed.end());
  std::set<std::int64_t> changed;

  // Tapbacks recorded since, by key, as far as they reach count messages:
  // each chat's first ones, merged. A chat is read a round at a time, most
  // tapbacks being on messages of their own, until it has given more
  // targets than count, or four rounds; where it had more, what lies past
  // its last is not known yet.
  if (!tapbacks_.empty() && seen > from.key) {
    const std::int64_t round = count + 1;
    std::int64_t known = std::numeric_limits<std::int64_t>::max();
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (const Row& chat : chats) {
      const auto* id = column<std::int64_t>(chat, 0);
      if (id == nullptr) continue;
      std::set<std::string> targets;
      std::int64_t after = from.key;
      for (int rounds = 1;; ++rounds) {
        const Rows got = texts_.must(tapbacks_, {conversation, *id, after, seen, round});
        for (const Row& row : got) {
          const auto* key = column<std::int64_t>(row, 0);
          const auto* target = column<std::string>(row, 1);
          if (key == nullptr) continue;
          rows.emplace_back(*key, target != nullptr ? *target : "");
          targets.insert(guidOf(rows.back().second));
          after = *key;
        }
        if (static_cast<std::int64_t>(got.size()) < round) break;
        if (static_cast<std::int64_t>(targets.size()) > count || rounds == 4) {
          known = std::min(known, after);
          break;
        }
      }
    }
    std::sort(rows.begin(), rows.end());
    found.next.key = from.key;
    std::set<std::string> guids;
    for (const auto& [key, text] : rows) {
      const std::string guid = guidOf(text);
      if (key > known || (!guids.contains(guid) && guids.size() == static_cast<std::size_t>(count))) {
        found.cut = true;
        break;
      }
      guids.insert(guid);
      found.next.key = key;
    }
    if (!found.cut) found.next.key = std::max(from.key, seen);
    // Of any conversation: the changed messages are read through the
    // conversation's statement, which leaves out a target of another.
    const std::vector<std::string> asGuids(guids.begin(), guids.end());
    for (const auto& [guid, key] : keysByGuid(texts_, asGuids)) {
      if (key <= seen && !shown.contains(key)) changed.insert(key);
    }
  }

  // The other changes, only once the tapbacks and the new messages are all
  // told, oldest first after the position reached.
  if (found.cut || !complete || changed_.empty()) {
    if (!found.cut && complete) found.next = {present - lag, found.next.key, MessagePosition::oldestEnd()};
    found.keys.assign(changed.begin(), changed.end());
    return found;
  }
  std::vector<MessagePosition> others;
  const std::int64_t edits = from.at - editWindow, receipts = present - receiptWindow;
  // Room for what the tapbacks left, and one more to tell whether it was
  // cut; a row listed or changed already may come too, and is passed over.
  const std::size_t room = static_cast<std::size_t>(count) - changed.size();
  const auto asked = static_cast<std::int64_t>(room + 1 + listed.size() + changed.size());
  for (const Row& chat : chats) {
    const auto* id = column<std::int64_t>(chat, 0);
    if (id == nullptr) continue;
    for (const Row& row :
         texts_.must(changed_, {conversation, *id, std::max(std::min(edits, receipts), from.after.date),
                                seen, from.at, edits, receipts, from.after.date, from.after.id,
                                asked})) {
      const auto* date = column<std::int64_t>(row, 0);
      const auto* key = column<std::int64_t>(row, 1);
      if (date == nullptr || key == nullptr) continue;
      const MessagePosition at{*date, *key};
      if (at > from.after && !shown.contains(*key) && !changed.contains(*key)) {
        others.push_back(at);
      }
    }
  }
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  if (others.size() > room) {
    others.resize(room);
    found.cut = true;
    found.next.after = others.empty() ? from.after : others.back();
  } else {
    found.next = {present - lag, found.next.key, MessagePosition::oldestEnd()};
  }
  for (const MessagePosition& at : others) changed.insert(at.id);
  found.keys.assign(changed.begin(), changed.end());
  return found;
}

}  // namespace msgbridge
