#pragma once

#include <cstdint>
#include <string_view>

#include "store/texts.h"

namespace msgbridge {

// Its statement: one step down the message table's key.
inline constexpr std::string_view newestKeySql = "SELECT MAX(ROWID) FROM message";

// The newest message key of the store, 0 for an empty one. Messages never
// gives a key twice, so every message recorded later has a greater one: a
// send compares against it, and a page remembers it to catch up from. A
// failing statement ends the run with unknownFormat.
std::int64_t newestMessageKey(const Texts& texts);

}  // namespace msgbridge
