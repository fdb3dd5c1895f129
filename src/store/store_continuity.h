#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/page_cursor.h"
#include "store/texts.h"

namespace msgbridge {

// Whether a catch-up cursor was made on the store now at the path. A store
// restored from a backup, copied from another Mac or rebuilt gives keys
// anew: they restart below what a cursor has seen (every catch-up would
// list nothing), or old messages come back under new keys (catching up
// would list them again as new). Deleting messages does neither: Messages
// never gives a key twice, and a deleted message proves nothing.

// The high-water key Messages has given (sqlite_sequence for message,
// which deleting never lowers): a statement the benchmarks print.
inline constexpr std::string_view highWaterSql =
    "SELECT seq FROM sqlite_sequence WHERE name = 'message'";
// The guid of the message of key ?1.
inline constexpr std::string_view guidOfKeySql = "SELECT guid FROM message WHERE ROWID = ?1";

// The hash a cursor keeps of the guid of the message of the key, or
// nothing when no message has it (or its guid is no text, or the store
// records no guids). A failing statement ends the run with unknownFormat.
[[nodiscard]] std::optional<std::uint32_t> anchorOf(const Texts& texts, std::int64_t key);

// Ends the run with anotherStore when the store cannot be the one the
// cursor was made on: its high-water key is below the key the cursor has
// seen, or the message of that key is now another than the one the cursor
// anchored. A store without sqlite_sequence is judged by the anchor alone,
// a cursor without an anchor by the high-water key alone.
void requireSameStore(const Texts& texts, const NewerPage& cursor);

}  // namespace msgbridge
