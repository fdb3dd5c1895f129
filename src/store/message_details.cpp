#include "store/message_details.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "store/messages_by_guid.h"
#include "store/schema.h"
#include "store/summary_info.h"

namespace msgbridge {
namespace {

// The columns of a message read for its details, by position.
enum : std::size_t {
  key,
  guid,
  fromMe,
  dateEdited,
  dateRetracted,
  summary,
  originator,
  isSent,
  isDelivered,
  dateDelivered,
  dateRead,
  error,
  partCount,
  columnCount
};
constexpr std::array<std::string_view, columnCount> named{
    "ROWID",   "guid",         "is_from_me",     "date_edited", "date_retracted",
    "message_summary_info", "thread_originator_guid", "is_sent", "is_delivered",
    "date_delivered", "date_read", "error", "part_count"};
// The columns a message's delivery is told from: without one, none is told.
constexpr std::array<std::size_t, 5> deliveryColumns{isSent, isDelivered, dateDelivered, dateRead,
                                                     error};

// A reaction row's columns, by position.
enum : std::size_t { target, type, reactionFromMe, reactionDate, reactionKey, emoji };

// Far below the fewest parameters a statement may have in any SQLite build
// (999).
constexpr std::size_t perStatement = 500;

std::string parameters(std::size_t n, std::size_t first = 1) {
  std::string list;
  for (std::size_t k = 0; k < n; ++k) {
    list += (k == 0 ? "?" : ", ?") + std::to_string(first + k);
  }
  return list;
}

std::optional<std::int64_t> integerAt(const Row& row, std::size_t index) {
  const auto* value = column<std::int64_t>(row, index);
  return value != nullptr ? std::optional<std::int64_t>(*value) : std::nullopt;
}
// Messages leaves an unset date at 0 (or NULL).
std::optional<std::int64_t> dateAt(const Row& row, std::size_t index) {
  const std::optional<std::int64_t> date = integerAt(row, index);
  return date && *date > 0 ? date : std::nullopt;
}

std::optional<Delivery> deliveryOf(const Row& row) {
  if (integerAt(row, fromMe) != 1) return std::nullopt;
  if (integerAt(row, error).value_or(0) != 0) return Delivery::failed;
  if (dateAt(row, dateRead)) return Delivery::read;
  if (integerAt(row, isDelivered) == 1 || dateAt(row, dateDelivered)) return Delivery::delivered;
  if (integerAt(row, isSent) == 1) return Delivery::sent;
  return Delivery::sending;
}

// A message's parts, and whether every one is unsent: by the summary's
// retracted parts over the parts it names (else part_count's, else one),
// or by date_retracted where a release sets it.
struct Parts {
  std::int64_t count = 1;
  bool unsent = false;
  bool edited = false;
};
Parts partsOf(const Row& row) {
  Parts parts;
  std::vector<std::int64_t> named;
  const std::optional<std::int64_t> counted = integerAt(row, partCount);
  if (const auto* bytes = column<Bytes>(row, summary)) {
    if (const std::optional<SummaryInfo> info = summaryInfo(*bytes)) {
      named = info->parts;
      if (named.empty() && counted && *counted > 0 && *counted <= mostParts) {
        for (std::int64_t part = 0; part < *counted; ++part) named.push_back(part);
      }
      if (named.empty()) named.push_back(0);
      parts.unsent = !info->retracted.empty() &&
                     std::includes(info->retracted.begin(), info->retracted.end(),
                                   named.begin(), named.end());
      parts.count = named.back() + 1;
    }
  }
  if (dateAt(row, dateRetracted)) parts.unsent = true;
  parts.count = std::max(parts.count, std::clamp<std::int64_t>(counted.value_or(1), 1, mostParts));
  parts.edited = dateAt(row, dateEdited).has_value() && !parts.unsent;
  return parts;
}

// The live tapbacks of one message's reaction rows: of each sender's rows
// on a part, in the order made, the latest wins; a removal leaves none.
std::vector<Reaction> liveOf(std::vector<const Row*> rows) {
  auto madeAt = [](const Row* row) {
    return std::pair(*column<std::int64_t>(*row, reactionDate),
                     *column<std::int64_t>(*row, reactionKey));
  };
  std::sort(rows.begin(), rows.end(),
            [&](const Row* a, const Row* b) { return madeAt(a) < madeAt(b); });
  std::map<std::pair<bool, std::int64_t>, std::pair<std::pair<std::int64_t, std::int64_t>, Reaction>>
      live;
  for (const Row* row : rows) {
    const auto* text = column<std::string>(*row, target);
    const std::optional<std::int64_t> kind = integerAt(*row, type);
    const std::optional<ReactionTarget> on = text ? reactionTarget(*text) : std::nullopt;
    const std::optional<ReactionChange> change = kind ? reactionChange(*kind) : std::nullopt;
    if (!on || !change) continue;
    const bool mine = integerAt(*row, reactionFromMe) == 1;
    const std::pair<bool, std::int64_t> slot{mine, on->part};
    if (change->does == ReactionChange::Does::remove) {
      live.erase(slot);
      continue;
    }
    Reaction reaction{change->kind, std::nullopt, mine, on->part, madeAt(row).first};
    if (change->kind == ReactionKind::emoji) {
      if (const auto* glyph = column<std::string>(*row, emoji); glyph && !glyph->empty()) {
        reaction.emoji = *glyph;
      }
    }
    live[slot] = {madeAt(row), std::move(reaction)};
  }
  std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, Reaction>> ordered;
  for (auto& [slot, made] : live) ordered.push_back(std::move(made));
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Reaction> out;
  for (auto& [made, reaction] : ordered) out.push_back(std::move(reaction));
  return out;
}

}  // namespace

MessageDetails::MessageDetails(const Texts& texts) : texts_(texts) {
  // The message table's columns read once: a look a column would cost each
  // page as much as its details.
  const auto recorded = columnsOf(texts, "message").value_or(std::set<std::string, std::less<>>{});
  const auto has = [&recorded](std::string_view name) { return recorded.contains(name); };
  for (const std::string_view name : named) {
    columns_.push_back(name == "ROWID" || has(name) ? "m." + std::string(name) : "NULL");
  }
  delivery_ = std::none_of(deliveryColumns.begin(), deliveryColumns.end(),
                           [this](std::size_t each) { return columns_[each] == "NULL"; });
  reactions_ = columns_[guid] != "NULL" && has("associated_message_guid");
  emoji_ = has("associated_message_emoji") ? "r.associated_message_emoji" : "NULL";
  replies_ = columns_[guid] != "NULL" && columns_[originator] != "NULL";
}

std::string MessageDetails::columnsList() const {
  std::string list;
  for (const std::string& each : columns_) list += (list.empty() ? "" : ", ") + each;
  return list;
}

std::string MessageDetails::columnsSql(std::size_t n) const {
  return "SELECT " + columnsList() + " FROM message m WHERE m.ROWID IN (" + parameters(n) + ")";
}

std::string MessageDetails::reactionsSql(std::size_t n) const {
  return "SELECT r.associated_message_guid, r.associated_message_type, r.is_from_me, r.date,"
         " r.ROWID, " + emoji_ +
         " FROM message r WHERE r.associated_message_guid IN (" + parameters(n) + ")";
}

std::vector<MessageDetail> MessageDetails::of(std::span<const std::int64_t> keys,
                                              const std::string& conversation) const {
  std::vector<std::int64_t> asked(keys.begin(), keys.end());
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());

  Rows own;
  for (std::size_t start = 0; start < asked.size(); start += perStatement) {
    const std::size_t n = std::min(perStatement, asked.size() - start);
    std::optional<Rows> rows =
        texts_.rows(columnsSql(n), Args(asked.begin() + start, asked.begin() + start + n));
    if (!rows) return std::vector<MessageDetail>(keys.size());
    own.insert(own.end(), std::make_move_iterator(rows->begin()),
               std::make_move_iterator(rows->end()));
  }
  return fromOwn(keys, own, conversation);
}

std::vector<MessageDetail> MessageDetails::of(const Rows& rows, std::size_t first,
                                              const std::string& conversation) const {
  std::vector<std::int64_t> keys;
  Rows own;
  for (const Row& row : rows) {
    const std::optional<std::int64_t> id =
        row.size() >= first + columnCount ? integerAt(row, first + key) : std::nullopt;
    keys.push_back(id.value_or(0));
    if (!id) continue;
    const auto from = row.begin() + static_cast<std::ptrdiff_t>(first);
    own.emplace_back(from, from + columnCount);
  }
  return fromOwn(keys, own, conversation);
}

std::vector<MessageDetail> MessageDetails::fromOwn(std::span<const std::int64_t> keys,
                                                   const Rows& own,
                                                   const std::string& conversation) const {
  std::vector<MessageDetail> details(keys.size());
  // What each message is and what points at it, by its guid.
  std::unordered_map<std::int64_t, MessageDetail> byKey;
  std::unordered_map<std::string, std::int64_t> keyOfGuid;
  std::vector<std::string> targets, originators;
  for (const Row& row : own) {
    const std::optional<std::int64_t> id = integerAt(row, key);
    if (!id) continue;
    const Parts parts = partsOf(row);
    MessageDetail& detail = byKey[*id];
    detail.unsent = parts.unsent;
    detail.edited = parts.edited;
    if (delivery_) detail.status = deliveryOf(row);
    detail.readAt = dateAt(row, dateRead);
    const auto* text = column<std::string>(row, guid);
    if (text == nullptr || text->empty()) continue;
    keyOfGuid[*text] = *id;
    if (reactions_ && !parts.unsent) {
      for (std::string& form : reactionTargetTexts(*text, parts.count)) {
        targets.push_back(std::move(form));
      }
    }
    if (const auto* root = column<std::string>(row, originator);
        replies_ && root != nullptr && !root->empty()) {
      originators.push_back(*root);
    }
  }

  // Tapbacks through Messages' index on their target, in the exact forms.
  std::unordered_map<std::string, std::vector<Row>> reactionsOn;
  for (std::size_t start = 0; start < targets.size(); start += perStatement) {
    const std::size_t n = std::min(perStatement, targets.size() - start);
    const std::optional<Rows> rows =
        texts_.rows(reactionsSql(n), Args(targets.begin() + start, targets.begin() + start + n));
    if (!rows) break;
    for (const Row& row : *rows) {
      const auto* text = column<std::string>(row, target);
      if (text == nullptr || !column<std::int64_t>(row, reactionDate) ||
          !column<std::int64_t>(row, reactionKey)) {
        continue;
      }
      if (const std::optional<ReactionTarget> on = reactionTarget(*text)) {
        reactionsOn[on->guid].push_back(row);
      }
    }
  }
  for (auto& [target, rows] : reactionsOn) {
    const auto found = keyOfGuid.find(target);
    if (found == keyOfGuid.end()) continue;
    std::vector<const Row*> pointers;
    for (const Row& row : rows) pointers.push_back(&row);
    byKey[found->second].reactions = liveOf(std::move(pointers));
  }

  // Inline replies answer a message of this conversation only.
  const std::unordered_map<std::string, std::int64_t> answered =
      messagesByGuid(texts_, originators, conversation);
  for (const Row& row : own) {
    const std::optional<std::int64_t> id = integerAt(row, key);
    const auto* root = column<std::string>(row, originator);
    if (!id || root == nullptr) continue;
    if (const auto found = answered.find(*root); found != answered.end() && found->second != *id) {
      byKey[*id].replyTo = found->second;
    }
  }

  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (const auto found = byKey.find(keys[k]); found != byKey.end()) details[k] = found->second;
  }
  return details;
}

}  // namespace msgbridge
