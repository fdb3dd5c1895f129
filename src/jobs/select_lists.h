#pragma once

#include <cstddef>
#include <string_view>

namespace msgbridge {

// Each reading job's select list, with the positions of its columns named
// beside it: the store's ways to fetch build their statements around it, and
// the job reads each row by these names. The benchmarks print the statements
// from the same lists.

// threads: the latest message of a conversation.
struct ThreadsColumns {
  static constexpr std::string_view list = "m.is_from_me, m.date, m.ROWID";
  enum : std::size_t { fromMe, date, id };
};

// read: the latest messages of a conversation.
struct ReadColumns {
  static constexpr std::string_view list =
      "m.ROWID, m.is_from_me, m.date, m.cache_has_attachments, m.text, m.attributedBody";
  enum : std::size_t { id, fromMe, date, attachment, text, body, count };
};

}  // namespace msgbridge
