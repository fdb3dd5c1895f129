#pragma once

#include <string_view>

#include "store/texts.h"

namespace msgbridge {

// The "access" text of an opening outcome: "ready", "needs_access",
// "no_messages" or "unknown_format".
std::string_view accessName(Access access);

// The "sending" text of an automation permission status: "ready" (0), "ask"
// (-1744), "off" (-1743), "unknown" for anything else.
std::string_view sendingName(std::int32_t status);

// Whether this tool may send Apple Events to Messages, probed without asking
// the person; one of the "sending" texts. Never fails.
std::string_view sendingState();

// The check job: reports the store's state and the sending permission. Reads
// no request and always replies, status 0.
[[noreturn]] void checkJob();

}  // namespace msgbridge
