#include "platform/script_runner.h"

#include <limits>
#include <string>
#include <variant>

#include "platform/linux/peer.h"

namespace msgbridge::platform {
namespace {

nlohmann::json parameterValue(const EventParameter& parameter) {
  // A list descriptor becomes an array in index order, a text stays a text.
  return std::visit([](const auto& value) { return nlohmann::json(value); }, parameter.value);
}

nlohmann::json eventRequest(std::string_view source, const AppleEvent& event) {
  nlohmann::json parameters = nlohmann::json::array();
  for (const EventParameter& parameter : event.parameters) {
    parameters.push_back({{"keyword", parameter.keyword}, {"value", parameterValue(parameter)}});
  }
  return {
      {"op", "event"},
      {"source", std::string(source)},
      {"event",
       {
           {"eventClass", event.eventClass},
           {"eventID", event.eventID},
           {"returnID", event.returnID},
           {"transactionID", event.transactionID},
           {"parameters", std::move(parameters)},
       }},
  };
}

// The error dictionary's number when it is an integer that fits 64 bits; an
// unsigned value past that range must not wrap round into another number.
std::optional<std::int64_t> errorNumber(const nlohmann::json& error) {
  auto number = error.find("number");
  if (number == error.end() || !number->is_number_integer()) return std::nullopt;
  if (number->is_number_unsigned()) {
    auto value = number->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
  }
  return number->get<std::int64_t>();
}

}  // namespace

std::optional<ScriptError> runScriptEvent(std::string_view source, const AppleEvent& event) {
  std::optional<nlohmann::json> answer = askPeer(eventRequest(source, event));
  // Without an answer nobody can say the event ran: that is a failure.
  if (!answer || !answer->is_object()) return ScriptError{};
  auto error = answer->find("error");
  if (error == answer->end() || error->is_null()) return std::nullopt;
  if (!error->is_object()) return ScriptError{};
  return ScriptError{errorNumber(*error)};
}

}  // namespace msgbridge::platform
