#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <string_view>

namespace msgbridge {

// Seconds from 1970-01-01T00:00:00Z to 2001-01-01T00:00:00Z, the zero of the
// store's time scale.
inline constexpr double appleEpoch = 978307200.0;

// The chat style of a one-to-one conversation.
inline constexpr std::int64_t oneToOne = 45;

// The middle of every conversation statement: the ordinary messages (no
// reactions, no other item types) of every one-to-one chat whose identifier
// is parameter 1. It begins with "FROM" and ends after its last condition,
// so users put a select list ending in a blank before it and a tail beginning
// with a blank after it, and number their own parameters from 2.
inline constexpr std::string_view threadFilter =
    "FROM message m\n"
    "JOIN chat_message_join j ON j.message_id = m.ROWID\n"
    "JOIN chat c ON c.ROWID = j.chat_id\n"
    "WHERE c.style = 45 AND c.chat_identifier = ?1\n"
    "  AND m.item_type = 0 AND m.associated_message_type = 0";

static_assert(threadFilter.size() == 202);
static_assert(threadFilter.substr(threadFilter.find("c.style = ") + 10, 3) == "45 " &&
                  oneToOne == 45,
              "the filter's style is oneToOne");

}  // namespace msgbridge
