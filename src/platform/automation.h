#pragma once

#include <cstdint>
#include <string_view>

namespace msgbridge::platform {

// Asks, without ever showing the person anything, whether this tool may send
// Apple Events of the given class and ID to the application with the bundle
// identifier. Gives the system's status: 0 allowed, -1743 refused, -1744 not
// decided yet; any other value when there is no usable answer.
std::int32_t automationPermission(std::string_view bundleIdentifier, std::uint32_t eventClass,
                                  std::uint32_t eventID);

}  // namespace msgbridge::platform
