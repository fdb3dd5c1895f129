#pragma once

#include <cstdint>

#include "store/texts.h"

namespace msgbridge {

// The newest message key of the store, 0 for an empty one. Messages never
// gives a key twice, so every message recorded later has a greater one: a
// send compares against it, and a page remembers it to catch up from. A
// failing statement ends the run with unknownFormat.
std::int64_t newestMessageKey(const Texts& texts);

}  // namespace msgbridge
