#include "platform/script_runner.h"

#include <string>
#include <variant>

#include "platform/linux/peer.h"
#include "text/json_integer.h"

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

}  // namespace

std::optional<ScriptError> runScriptEvent(std::string_view source, const AppleEvent& event) {
  std::optional<nlohmann::json> answer = askPeer(eventRequest(source, event));
  // Without an answer nobody can say the event ran: that is a failure.
  if (!answer || !answer->is_object()) return ScriptError{};
  auto error = answer->find("error");
  if (error == answer->end() || error->is_null()) return std::nullopt;
  if (!error->is_object()) return ScriptError{};
  auto number = error->find("number");
  return ScriptError{number == error->end() ? std::nullopt : jsonInteger(*number)};
}

}  // namespace msgbridge::platform
