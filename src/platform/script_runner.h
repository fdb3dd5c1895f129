#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sending/apple_event.h"

namespace msgbridge::platform {

// What running a script event reported on failure: the error dictionary's
// error number, when it has one that is an integer.
struct ScriptError {
  std::optional<std::int64_t> number;
};

// Makes a script object from the source and runs the event against it,
// synchronously. Gives nothing when the event ran without an error
// dictionary (the handler's result is discarded), else the error; a script
// object that cannot be made is an error without a number.
[[nodiscard]] std::optional<ScriptError> runScriptEvent(std::string_view source,
                                                        const AppleEvent& event);

}  // namespace msgbridge::platform
