#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "store/filter.h"
#include "store/texts.h"

namespace msgbridge {

// What a way to fetch asks of the store's schema beyond the layout test:
// columns some stores have and others lack, which a statement names only
// where the store has them.

// Whether the table has the column (letter case counts); nothing when the
// lookup fails.
[[nodiscard]] std::optional<bool> hasColumn(const Texts& texts, std::string_view table,
                                            std::string_view column);

// The table's column names (none for a table that does not exist); nothing
// when the lookup fails. Read once a connection (Texts::columnsOf).
[[nodiscard]] std::optional<std::set<std::string, std::less<>>> columnsOf(const Texts& texts,
                                                                          std::string_view table);

// Whether the store records scheduled messages (message.schedule_type, from
// macOS 15 on). A failing lookup reads as unrecorded, so that no statement
// names a column the store may lack: were the store to have it, what fails
// the lookup fails the statements too.
Scheduling schedulingOf(const Texts& texts);

}  // namespace msgbridge
