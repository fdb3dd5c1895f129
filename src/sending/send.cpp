#include "sending/send.h"

#include <string>

#include "sending/four_char_code.h"

namespace msgbridge {
namespace {

// Messages' error number for "not permitted to send Apple Events".
constexpr std::int64_t automationRefused = -1743;

// The event asks the system to choose its return ID and joins no transaction.
constexpr std::int16_t anyReturnID = -1;
constexpr std::int32_t noTransaction = 0;

}  // namespace

AppleEvent sendEvent(std::string_view words, std::string_view toChat) {
  // The handler's parameters are positional: the list holds the chat first,
  // the text second, as "sendtext(theChat, theWords)" takes them.
  return AppleEvent{
      .eventClass = fourCharCode("ascr"),
      .eventID = fourCharCode("psbr"),
      .returnID = anyReturnID,
      .transactionID = noTransaction,
      .parameters = {
          {fourCharCode("snam"), std::string("sendtext")},
          {fourCharCode("----"), std::vector<std::string>{std::string(toChat), std::string(words)}},
      },
  };
}

std::optional<Stop> sendFailure(const std::optional<platform::ScriptError>& error) {
  if (!error) return std::nullopt;
  // Only the exact refusal number means "not permitted"; an error without a
  // usable number is some other failure.
  if (error->number == automationRefused) return Stop::messagesRefused;
  return Stop::sendFailed;
}

void send(std::string_view words, std::string_view toChat) {
  std::optional<Stop> failure =
      sendFailure(platform::runScriptEvent(handlerSource, sendEvent(words, toChat)));
  if (failure) stop(*failure);
}

}  // namespace msgbridge
