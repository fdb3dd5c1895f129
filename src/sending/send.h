#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/stop.h"
#include "platform/script_runner.h"
#include "sending/apple_event.h"

namespace msgbridge {

// The error numbers the handlers raise of their own, for what no number of
// Messages or the system says plainly. Apple's AppleScript Language Guide
// gives scripts the numbers from 500 to 10,000 for their own errors, clear
// of the system's and AppleScript's; 1728 mirrors Messages' -1728 for the
// reader, and 1729 stands beside it.
//
// chatNotFound: the first handler's lookup of the chat failed with
// errAENoSuchObject (-1728): Messages has no chat with that id, and nothing
// was sent.
inline constexpr std::int64_t chatNotFound = 1728;
// noAccount: the second handler found no account of the chat's service type
// (nor, for RCS, of SMS) to send through, and sent nothing.
inline constexpr std::int64_t noAccount = 1729;

// The handler the event calls: it asks Messages to send the text to the
// chat. The chat is looked up first, in a statement of its own, forced by
// getting its id, so that a chat Messages cannot find fails there, before
// anything is sent, under chatNotFound; every other error of the lookup
// (-1743 above all: automation refused) passes through as it came. The send
// stands outside the try, so that whatever it raises, -1728 included, is
// never taken for the lookup's. The chat and the text only ever travel as
// the event's parameters, never as part of this source.
inline constexpr std::string_view handlerSource =
    "on sendtext(theChat, theWords)\n"
    "  tell application \"Messages\"\n"
    "    try\n"
    "      set theTarget to chat id theChat\n"
    "      get id of theTarget\n"
    "    on error theMessage number theNumber\n"
    "      if theNumber is -1728 then error \"No chat with that id.\" number 1728\n"
    "      error theMessage number theNumber\n"
    "    end try\n"
    "    send theWords to theTarget\n"
    "  end tell\n"
    "end sendtext";

// The handler of the second try, for a chat Messages cannot find by the
// GUID its own store gives it: it sends to the person instead, the
// participant with the handle on an account of the chat's service type
// (SMS for "SMS", RCS for "RCS", iMessage for any other). An enabled account
// is preferred but never required, since an account that sends may read
// `enabled` false; in this order it takes the chat's own account (its id as
// the store names it) when enabled and of that type, the first enabled
// account of that type, the chat's own account when of that type, the first
// account of that type. For RCS, where Messages has none, the same four
// steps follow with SMS. Each step sits in a try block of its own, its
// reference read there, so that a step that finds nothing (-1728, say)
// leaves the next to look, as any error not named here does. Four pass
// through instead and end the run at once: a refusal (-1743), so that it
// still ends as refused; a time-out (-1712) and Messages gone (-600 not
// running, -609 connection invalid), each of which would otherwise leave
// every later step to wait out a time-out of its own. No account found
// raises noAccount before the send. The send itself stands outside every
// try, once, so no path hands the text over twice. Systems whose scripting
// knows no RCS compile that term as a variable, which fails only where it
// is read, inside its try, leaving SMS the only type. The handle, the
// service, the account and the text only ever travel as the event's
// parameters, never as part of this source.
inline constexpr std::string_view participantHandlerSource =
    "on sendtoparticipant(theHandle, theService, theAccountId, theWords)\n"
    "  tell application \"Messages\"\n"
    "    set theTypes to {iMessage}\n"
    "    if theService is \"SMS\" then set theTypes to {SMS}\n"
    "    if theService is \"RCS\" then\n"
    "      set theTypes to {SMS}\n"
    "      try\n"
    "        set theTypes to {RCS, SMS}\n"
    "      end try\n"
    "    end if\n"
    "    set theChosen to missing value\n"
    "    repeat with theEntry in theTypes\n"
    "      set theType to contents of theEntry\n"
    "      if theChosen is missing value and theAccountId is not \"\" then\n"
    "        try\n"
    "          set theOwn to account id theAccountId\n"
    "          if service type of theOwn is theType and enabled of theOwn then "
    "set theChosen to theAccountId\n"
    "        on error theMessage number theNumber\n"
    "          if theNumber is in {-1743, -1712, -600, -609} then "
    "error theMessage number theNumber\n"
    "        end try\n"
    "      end if\n"
    "      if theChosen is missing value then\n"
    "        try\n"
    "          set theChosen to id of first account whose service type is theType "
    "and enabled is true\n"
    "        on error theMessage number theNumber\n"
    "          if theNumber is in {-1743, -1712, -600, -609} then "
    "error theMessage number theNumber\n"
    "        end try\n"
    "      end if\n"
    "      if theChosen is missing value and theAccountId is not \"\" then\n"
    "        try\n"
    "          set theOwn to account id theAccountId\n"
    "          if service type of theOwn is theType then set theChosen to theAccountId\n"
    "        on error theMessage number theNumber\n"
    "          if theNumber is in {-1743, -1712, -600, -609} then "
    "error theMessage number theNumber\n"
    "        end try\n"
    "      end if\n"
    "      if theChosen is missing value then\n"
    "        try\n"
    "          set theChosen to id of first account whose service type is theType\n"
    "        on error theMessage number theNumber\n"
    "          if theNumber is in {-1743, -1712, -600, -609} then "
    "error theMessage number theNumber\n"
    "        end try\n"
    "      end if\n"
    "    end repeat\n"
    "    if theChosen is missing value then error \"No account of the service.\" number 1729\n"
    "    send theWords to participant theHandle of account id theChosen\n"
    "  end tell\n"
    "end sendtoparticipant";

// The service types of Messages' accounts that a send can go through.
enum class Service { iMessage, sms, rcs };

// The chat's service: by the service_name the store gives it ("SMS", "RCS";
// any other name is iMessage), or, when the store gives no name, by the
// service its GUID starts with ("SMS;", "RCS;"); iMessage when neither says.
Service chatService(const std::optional<std::string>& serviceName, std::string_view chatGuid);

// The event that calls the handler "sendtext" with the chat's GUID and the
// text, in that order.
AppleEvent sendEvent(std::string_view words, std::string_view toChat);

// The event that calls the handler "sendtoparticipant" with the handle, the
// service's name ("iMessage", "SMS" or "RCS"), the account's id (empty for
// none) and the text, in that order.
AppleEvent participantEvent(std::string_view words, std::string_view handle, Service service,
                            std::string_view account);

// What a script error means for the run: messagesRefused for error number
// -1743 (automation not permitted), sendFailed for any other error;
// nothing when there was no error.
[[nodiscard]] std::optional<Stop> sendFailure(const std::optional<platform::ScriptError>& error);

// Where a text goes: the chat, by its GUID; should Messages not find the
// chat by it, the person with the handle on the chat's account, or else on
// an account of the chat's service. It owns its texts, so that it may be
// made from temporaries and kept.
struct Recipient {
  std::string chat;
  std::string handle;
  Service service;
  std::string account;  // the chat's account id; empty when the store names none
};

// Hands the text to Messages for the chat. When the first handler answers
// that Messages has no chat with that GUID (chatNotFound; nothing was sent),
// hands it once more, to the person. Returns once Messages has accepted it;
// ends the run with messagesRefused or sendFailed when the last try failed
// (noAccount among the failures: nothing was sent).
void send(std::string_view words, const Recipient& to);

}  // namespace msgbridge
