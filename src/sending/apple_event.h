#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace msgbridge {

// One parameter of an Apple Event: a text descriptor, or a list descriptor of
// texts (index 1 first).
struct EventParameter {
  std::uint32_t keyword;
  std::variant<std::string, std::vector<std::string>> value;
};

// An Apple Event as a plain value, for a platform to turn into its own
// descriptor. It has no target: it goes straight to a script object.
struct AppleEvent {
  std::uint32_t eventClass;
  std::uint32_t eventID;
  std::int16_t returnID;
  std::int32_t transactionID;
  std::vector<EventParameter> parameters;
};

}  // namespace msgbridge
