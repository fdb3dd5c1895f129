#include "platform/automation.h"

#include <limits>
#include <string>

#include "platform/linux/peer.h"
#include "text/json_integer.h"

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
  if (status == answer->end()) return noAnswer;
  // A value outside 32 bits is no status the system could have given.
  std::optional<std::int64_t> value = jsonInteger(*status);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return noAnswer;
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace msgbridge::platform
