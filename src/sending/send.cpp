#include "sending/send.h"

#include <string>
#include <utility>
#include <vector>

#include "sending/four_char_code.h"

namespace msgbridge {
namespace {

// Messages' error number for "not permitted to send Apple Events".
constexpr std::int64_t automationRefused = -1743;

// Each service by the name the store gives it (chat.service_name), which is
// also the name the second handler compares.
constexpr std::pair<Service, std::string_view> serviceNames[] = {
    {Service::iMessage, "iMessage"},
    {Service::sms, "SMS"},
    {Service::rcs, "RCS"},
};

std::string_view nameOf(Service service) {
  for (const auto& [named, name] : serviceNames) {
    if (named == service) return name;
  }
  return "iMessage";
}

// The event asks the system to choose its return ID and joins no transaction.
constexpr std::int16_t anyReturnID = -1;
constexpr std::int32_t noTransaction = 0;

// The event that calls the handler of that name with the arguments, in the
// handler's order of parameters (list indices count from 1).
AppleEvent handlerCall(std::string handler, std::vector<std::string> arguments) {
  std::vector<EventParameter> parameters;
  parameters.push_back({fourCharCode("snam"), std::move(handler)});
  parameters.push_back({fourCharCode("----"), std::move(arguments)});
  return AppleEvent{
      .eventClass = fourCharCode("ascr"),
      .eventID = fourCharCode("psbr"),
      .returnID = anyReturnID,
      .transactionID = noTransaction,
      .parameters = std::move(parameters),
  };
}

}  // namespace

AppleEvent sendEvent(std::string_view words, std::string_view toChat) {
  // As "sendtext(theChat, theWords)" takes them: the chat first, the text second.
  return handlerCall("sendtext", {std::string(toChat), std::string(words)});
}

Service chatService(const std::optional<std::string>& serviceName, std::string_view chatGuid) {
  // Without a name, the GUID's first field still tells the service a chat
  // was made on; current Messages' "any" names none.
  const std::string_view name =
      serviceName ? std::string_view(*serviceName) : chatGuid.substr(0, chatGuid.find(';'));
  for (const auto& [service, named] : serviceNames) {
    if (name == named) return service;
  }
  return Service::iMessage;
}

AppleEvent participantEvent(std::string_view words, std::string_view handle, Service service,
                            std::string_view account) {
  // As "sendtoparticipant(theHandle, theService, theAccountId, theWords)" takes them.
  return handlerCall("sendtoparticipant", {std::string(handle), std::string(nameOf(service)),
                                           std::string(account), std::string(words)});
}

std::optional<Stop> sendFailure(const std::optional<platform::ScriptError>& error) {
  if (!error) return std::nullopt;
  // Only the exact refusal number means "not permitted"; an error without a
  // usable number is some other failure.
  if (error->number == automationRefused) return Stop::messagesRefused;
  return Stop::sendFailed;
}

void send(std::string_view words, const Recipient& to) {
  std::optional<platform::ScriptError> error =
      platform::runScriptEvent(handlerSource, sendEvent(words, to.chat));
  // Current Messages does not always find a chat by the GUID its own store
  // holds. The handler raises chatNotFound only from the chat's lookup,
  // before its send: nothing was sent, so one more try cannot send twice.
  if (error && error->number == chatNotFound) {
    error = platform::runScriptEvent(participantHandlerSource,
                                     participantEvent(words, to.handle, to.service, to.account));
  }
  if (std::optional<Stop> failure = sendFailure(error)) stop(*failure);
}

}  // namespace msgbridge
