#include "platform/automation.h"

#include <limits>
#include <string>

#include "platform/linux/peer.h"

namespace msgbridge::platform {
namespace {

// A status outside 0, -1744 and -1743: the probe had no usable answer.
constexpr std::int32_t noAnswer = -600;

}  // namespace

std::int32_t automationPermission(std::string_view bundleIdentifier, std::uint32_t eventClass,
                                  std::uint32_t eventID) {
  std::optional<nlohmann::json> answer = askPeer({
      {"op", "permission"},
      {"target", std::string(bundleIdentifier)},
      {"eventClass", eventClass},
      {"eventID", eventID},
      {"askUserIfNeeded", false},
  });
  if (!answer || !answer->is_object()) return noAnswer;
  auto status = answer->find("status");
  if (status == answer->end() || !status->is_number_integer()) return noAnswer;
  // A value outside 32 bits is no status the system could have given.
  if (status->is_number_unsigned()) {
    auto value = status->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? static_cast<std::int32_t>(value)
               : noAnswer;
  }
  auto value = status->get<std::int64_t>();
  return value >= std::numeric_limits<std::int32_t>::min() &&
                 value <= std::numeric_limits<std::int32_t>::max()
             ? static_cast<std::int32_t>(value)
             : noAnswer;
}

}  // namespace msgbridge::platform
