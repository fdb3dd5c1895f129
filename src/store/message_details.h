#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/texts.h"
#include "text/reaction_target.h"

namespace msgbridge {

// A tapback live on a message now.
struct Reaction {
  ReactionKind kind = ReactionKind::love;
  std::optional<std::string> emoji;  // for ReactionKind::emoji, the text Messages keeps
  bool fromMe = false;               // from the reaction row's own is_from_me
  std::int64_t part = 0;             // the body part it is on
  std::int64_t at = 0;               // when it was made, store time

  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// Where one of the person's own messages stands, as Messages shows it.
enum class Delivery { failed, read, delivered, sent, sending };

// What Messages shows on a message besides its text and files.
struct MessageDetail {
  // In the order made (date, then key); one a sender and part.
  std::vector<Reaction> reactions;
  bool edited = false;  // an edit recorded, and not unsent
  bool unsent = false;  // every part unsent
  std::optional<std::int64_t> replyTo;  // the message of the conversation it answers inline
  std::optional<Delivery> status;       // the person's own messages only
  std::optional<std::int64_t> readAt;   // store time

  friend bool operator==(const MessageDetail&, const MessageDetail&) = default;
};

// The details of a page of messages, a few statements a page. Made over the
// open store, it settles once which of the columns it reads the store has
// (the releases add them one by one): a missing one gives its key's empty
// value for every message, never a failure.
class MessageDetails {
 public:
  explicit MessageDetails(const Texts& texts);

  // One detail per key, at the key's position, of messages of the
  // conversation the store keeps under the identifier (an inline reply to a
  // message of another conversation answers none). Whatever a synced device
  // or a damaged store wrote (a summary that is no property list, a target
  // of any form, a blob for an emoji) reads as absent for that message
  // only, and a failing statement as no details: details are never worth
  // failing the messages for.
  [[nodiscard]] std::vector<MessageDetail> of(std::span<const std::int64_t> keys,
                                              const std::string& conversation) const;

  // The select list of the message's own columns its details are told from,
  // for a statement that reads them with the message: each a column of m,
  // or NULL where the store lacks it.
  [[nodiscard]] std::string columnsList() const;
  // As of, for rows that hold columnsList's columns from position first on,
  // which spares a statement: one detail a row, at its position.
  [[nodiscard]] std::vector<MessageDetail> of(const Rows& rows, std::size_t first,
                                              const std::string& conversation) const;

  // The statements, for the benchmarks: the messages' own columns of n
  // keys, and the tapbacks on n target texts.
  [[nodiscard]] std::string columnsSql(std::size_t n) const;
  [[nodiscard]] std::string reactionsSql(std::size_t n) const;

 private:
  // The details of each key from the messages' own columns, own rows.
  [[nodiscard]] std::vector<MessageDetail> fromOwn(std::span<const std::int64_t> keys,
                                                   const Rows& own,
                                                   const std::string& conversation) const;

  const Texts& texts_;
  std::vector<std::string> columns_;  // each a column of m, or NULL where the store lacks it
  bool delivery_;                     // every column a delivery is told from recorded
  bool reactions_;                    // associated_message_guid recorded
  std::string emoji_;                 // r.associated_message_emoji or NULL
  bool replies_;                      // thread_originator_guid recorded
};

}  // namespace msgbridge
