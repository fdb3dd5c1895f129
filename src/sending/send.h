#pragma once

#include <optional>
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

// The event that calls the handler "sendtext" with the chat's GUID and the
// text, in that order.
AppleEvent sendEvent(std::string_view words, std::string_view toChat);

// What a script error means for the run: messagesRefused for error number
// -1743 (automation not permitted), sendFailed for any other error;
// nothing when there was no error.
std::optional<Stop> sendFailure(const std::optional<platform::ScriptError>& error);

// Hands the text to Messages for the chat. Returns once Messages has
// accepted it; ends the run with messagesRefused or sendFailed otherwise.
void send(std::string_view words, std::string_view toChat);

}  // namespace msgbridge
