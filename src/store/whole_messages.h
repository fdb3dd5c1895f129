#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/texts.h"

namespace msgbridge {

// Messages writes a message in pieces, each committed on its own: the
// message row, then its chat_message_join row, then, for a file, its
// message_attachment_join row. A message is whole once it is joined to a
// chat and, where its text or body holds U+FFFC (where a file stands),
// at least one attachment is joined to it. A page read between the pieces
// sees a message that is not whole yet: absent from its conversation, or a
// photo with nothing to show. A cursor must not pass such a message, or no
// catch-up would list it once whole.
//
// Old rows that never become whole are common on real stores (messages
// whose chat join was never written), so only a message dated within
// window of the present counts: Messages dates what it records as it
// records it. Pieces written further apart than that, or a late-synced old
// message whose chat join lands after it, may be missed.
class WholeMessages {
 public:
  static constexpr std::int64_t window = 10LL * 60 * 1000000000;  // store time

  // Settles whether the store records attachments (without
  // message_attachment_join, a chat join alone makes a message whole).
  explicit WholeMessages(const Texts& texts);

  // The condition, " AND" first, that m is whole.
  const std::string& andWhole() const { return andWhole_; }

  // The keys of the ordinary messages of a key above above and at most
  // newest, dated within the window before the present (or as far after
  // it, for a clock a little ahead), that are not whole yet, lowest first:
  // through the index on message dates, so that it costs the same however
  // many messages the store holds or a cursor is behind. At most a
  // thousand, far more than Messages writes in pieces at once. A failing
  // statement ends the run with unknownFormat.
  std::vector<std::int64_t> notWholeYet(std::int64_t present, std::int64_t above,
                                        std::int64_t newest) const;

  // Of the keys, those of messages whole now, one statement. A failing
  // statement ends the run with unknownFormat.
  std::vector<std::int64_t> wholeOf(const std::vector<std::int64_t>& keys) const;

  // The statement, for the benchmarks: ?1-?4 the window in nanoseconds and
  // in seconds, ?5 and ?6 the keys above and newest, ?7 the count.
  static std::string notWholeSql(bool attachmentsRecorded);
  // The condition andWhole gives, for the benchmarks.
  static std::string andWholeSql(bool attachmentsRecorded);

 private:
  const Texts& texts_;
  std::string andWhole_;
  std::string notWhole_;
};

}  // namespace msgbridge
