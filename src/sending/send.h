#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/stop.h"
#include "platform/script_runner.h"
#include "sending/apple_event.h"

namespace msgbridge {

// The handler the event calls: it asks Messages to send the text to the
// chat. The chat and the text only ever travel as the event's parameters,
// never as part of this source.
inline constexpr std::string_view handlerSource =
    "on sendtext(theChat, theWords)\n"
    "  tell application \"Messages\" to send theWords to chat id theChat\n"
    "end sendtext";
static_assert(handlerSource.size() == 109);

// The handler of the second try, for a chat Messages cannot find by the
// GUID its own store gives it: it sends to the person instead, the
// participant with the handle on the first account of the service. The
// handle, the service and the text only ever travel as the event's
// parameters, never as part of this source.
inline constexpr std::string_view participantHandlerSource =
    "on sendtoparticipant(theHandle, theService, theWords)\n"
    "  tell application \"Messages\"\n"
    "    if theService is \"SMS\" then\n"
    "      set theAccount to first account whose service type is SMS\n"
    "    else\n"
    "      set theAccount to first account whose service type is iMessage\n"
    "    end if\n"
    "    send theWords to participant theHandle of theAccount\n"
    "  end tell\n"
    "end sendtoparticipant";

// The service types of Messages' accounts that a send can go through.
enum class Service { iMessage, sms };

// The service for the chat's service_name in the store: "SMS" is sms; any
// other name, or none, is iMessage.
Service serviceNamed(const std::string* serviceName);

// The event that calls the handler "sendtext" with the chat's GUID and the
// text, in that order.
AppleEvent sendEvent(std::string_view words, std::string_view toChat);

// The event that calls the handler "sendtoparticipant" with the handle, the
// service's name ("iMessage" or "SMS") and the text, in that order.
AppleEvent participantEvent(std::string_view words, std::string_view handle, Service service);

// What a script error means for the run: messagesRefused for error number
// -1743 (automation not permitted), sendFailed for any other error;
// nothing when there was no error.
[[nodiscard]] std::optional<Stop> sendFailure(const std::optional<platform::ScriptError>& error);

// Where a text goes: the chat, by its GUID; should Messages not find the
// chat by it, the person with the handle on the chat's service.
struct Recipient {
  std::string_view chat;
  std::string_view handle;
  std::function<Service()> service;  // asked only for the second try
};

// Hands the text to Messages for the chat. When Messages answers that it has
// no chat with that GUID (error -1728; nothing was sent), hands it once more,
// to the person. Returns once Messages has accepted it; ends the run with
// messagesRefused or sendFailed when the last try failed.
void send(std::string_view words, const Recipient& to);

}  // namespace msgbridge
