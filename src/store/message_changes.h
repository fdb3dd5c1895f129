#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/chat_walk.h"
#include "store/page_cursor.h"
#include "store/texts.h"

namespace msgbridge {

// The changes to messages recorded before a catch-up that Messages shows
// and that make no new message of their own: a tapback added or removed (a
// reaction row recorded since, however old its target), an edit or an
// unsend, a delivery or a read (a column of an old row changed). No index
// covers the changed columns, so the search is bounded by what Messages
// allows: it edits and unsends only messages sent at most editWindow before
// the change, and shows receipts under the latest of the person's
// messages, so receipts are looked for on messages dated within
// receiptWindow before the catch-up. A change recorded with a time more
// than lag before it reaches the store is not always told.
class MessageChanges {
 public:
  static constexpr std::int64_t second = 1000000000;  // store time
  static constexpr std::int64_t editWindow = 15 * 60 * second;
  static constexpr std::int64_t receiptWindow = 7 * 24 * 3600 * second;
  // How long before a catch-up a change it tells may have been made and
  // still be told by the next: what sync and Messages take to write it.
  static constexpr std::int64_t lag = 60 * second;

  // Settles which of the changed columns the store records.
  explicit MessageChanges(const Texts& texts);

  struct Found {
    std::vector<std::int64_t> keys;  // the messages changed, each once
    ChangesSince next;               // where the next catch-up goes on
    bool cut = false;                // more than count were found
  };

  // At most count messages of the conversation the store keeps under the
  // identifier, of a key at most seen and none of listed, changed since
  // from; tapbacks first, then the other changes oldest first. Where
  // complete is false (the catch-up's new messages were cut short), only
  // tapbacks are looked for. A tapback's target is found by its guid alone
  // and may be a message of another conversation (a damaged or synced store
  // can point anywhere): callers read the keys through a statement of the
  // conversation, which leaves it out. A failing statement ends the run
  // with unknownFormat.
  [[nodiscard]] Found since(const std::string& conversation, const ChangesSince& from,
                            std::int64_t seen, const std::vector<std::int64_t>& listed,
                            std::int64_t count, bool complete, std::int64_t present) const;

  // The statements, for the benchmarks: one chat's tapbacks recorded since,
  // by key (?1 the handle, ?2 the chat, ?3 and ?4 the keys, ?5 the count);
  // one chat's messages changed since (?1 the handle, ?2 the chat, ?3 the
  // earliest join date, ?4 the key seen, ?5 the time since, ?6 the earliest
  // date of an edit, ?7 of a receipt, after the position ?8, ?9, at most
  // ?10); empty where the store records none.
  const std::string& tapbacksSql() const { return tapbacks_; }
  const std::string& changedSql() const { return changed_; }

  // The conditions on m those are built from, for a search over every
  // conversation: a row that changes a tapback; and a message changed
  // since (?5 the time since, ?6 the earliest date of an edit, ?7 of a
  // receipt), empty where the store records no such change.
  static const std::string_view tapbackRow;
  const std::string& changedSince() const { return either_; }

 private:
  const Texts& texts_;
  std::string tapbacks_;
  std::string either_;
  std::string changed_;
};

}  // namespace msgbridge
