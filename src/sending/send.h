#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/stop.h"
#include "platform/script_runner.h"
#include "sending/apple_event.h"

namespace msgbridge {

// The error number the first handler raises when Messages has no chat with
// that id (its lookup failed with errAENoSuchObject, -1728). It is the
// project's own: 1728 lies in the range Apple leaves to scripts (1000 to
// 9999), which neither Messages nor the system raises, and mirrors -1728 for
// the reader.
inline constexpr std::int64_t chatNotFound = 1728;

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
// (SMS for "SMS", RCS for "RCS", iMessage for any other): the chat's own
// account (its id as the store names it) when Messages has it, enabled and
// of that type; else the first enabled account of that type; for RCS, where
// there is none, the first enabled SMS account. Only the choice of account
// sits in try blocks, each reference forced there by reading it: the send
// itself stands outside them, once, so no path hands the text over twice.
// Systems whose scripting knows no RCS compile that term as a variable,
// which fails only where it is read, inside its try, leaving the type
// unknown and the SMS account to be chosen. The handle, the service, the
// account and the text only ever travel as the event's parameters, never as
// part of this source.
inline constexpr std::string_view participantHandlerSource =
    "on sendtoparticipant(theHandle, theService, theAccountId, theWords)\n"
    "  tell application \"Messages\"\n"
    "    set theType to iMessage\n"
    "    if theService is \"SMS\" then set theType to SMS\n"
    "    if theService is \"RCS\" then\n"
    "      set theType to missing value\n"
    "      try\n"
    "        set theType to RCS\n"
    "      end try\n"
    "    end if\n"
    "    set theAccount to missing value\n"
    "    if theAccountId is not \"\" and theType is not missing value then\n"
    "      try\n"
    "        set theFound to account id theAccountId\n"
    "        if enabled of theFound and service type of theFound is theType then "
    "set theAccount to theFound\n"
    "      end try\n"
    "    end if\n"
    "    if theAccount is missing value and theType is not missing value then\n"
    "      try\n"
    "        set theAccount to first account whose service type is theType and enabled is true\n"
    "        get id of theAccount\n"
    "      on error\n"
    "        set theAccount to missing value\n"
    "      end try\n"
    "    end if\n"
    "    if theAccount is missing value and theService is \"RCS\" then\n"
    "      set theAccount to first account whose service type is SMS and enabled is true\n"
    "    end if\n"
    "    send theWords to participant theHandle of theAccount\n"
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
// ends the run with messagesRefused or sendFailed when the last try failed.
void send(std::string_view words, const Recipient& to);

}  // namespace msgbridge
