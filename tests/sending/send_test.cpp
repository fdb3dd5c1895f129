#include "sending/send.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace msgbridge {
namespace {

using Parameter = std::variant<std::string, std::vector<std::string>>;

// Both handlers are called by the same kind of event: the handler's name,
// then its arguments in its order of parameters.
TEST(SendEventTest, CallsTheHandlerWithItsArgumentsInOrder) {
  const std::string text = "say \"end sendtoparticipant\"";
  const struct {
    const char* name;
    AppleEvent event;
    std::string handler;
    std::vector<std::string> arguments;
  } cases[] = {
      {.name = "by chat",
       .event = sendEvent(text, "iMessage;-;+15551234567"),
       .handler = "sendtext",
       .arguments = {"iMessage;-;+15551234567", text}},
      // The service is named as the handler compares it; no account is an empty text.
      {.name = "to the person on iMessage, on the chat's account",
       .event = participantEvent(text, "+15551234567", Service::iMessage, "A1B2-C3"),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "iMessage", "A1B2-C3", text}},
      {.name = "to the person on iMessage",
       .event = participantEvent(text, "+15551234567", Service::iMessage, ""),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "iMessage", "", text}},
      {.name = "to the person on SMS, on the chat's account",
       .event = participantEvent(text, "+15551234567", Service::sms, "p:+15551234567"),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "SMS", "p:+15551234567", text}},
      {.name = "to the person on SMS",
       .event = participantEvent(text, "+15551234567", Service::sms, ""),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "SMS", "", text}},
      {.name = "to the person on RCS, on the chat's account",
       .event = participantEvent(text, "+15551234567", Service::rcs, "\" & \"x"),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "RCS", "\" & \"x", text}},
      {.name = "to the person on RCS",
       .event = participantEvent(text, "+15551234567", Service::rcs, ""),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "RCS", "", text}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.event.eventClass, 1634952050u) << c.name;  // "ascr"
    EXPECT_EQ(c.event.eventID, 1886610034u) << c.name;     // "psbr"
    EXPECT_EQ(c.event.returnID, -1) << c.name;
    EXPECT_EQ(c.event.transactionID, 0) << c.name;
    ASSERT_EQ(c.event.parameters.size(), 2u) << c.name;
    EXPECT_EQ(c.event.parameters[0].keyword, 1936613741u) << c.name;  // "snam"
    EXPECT_EQ(c.event.parameters[0].value, Parameter(c.handler)) << c.name;
    EXPECT_EQ(c.event.parameters[1].keyword, 757935405u) << c.name;  // "----"
    EXPECT_EQ(c.event.parameters[1].value, Parameter(c.arguments)) << c.name;
  }
}

TEST(SendEventTest, PassesBothTextsOnUnchanged) {
  // Trimming and limits are the caller's; the event carries exactly what it is given.
  const std::vector<std::string> texts = {
      "", "  padded \n", "say \"end sendtext\"", "back\\slash", std::string("nul\0inside", 10),
  };
  for (const std::string& text : texts) {
    AppleEvent event = sendEvent(text, " chat ");
    ASSERT_EQ(event.parameters.size(), 2u);
    EXPECT_EQ(event.parameters[1].value, Parameter(std::vector<std::string>{" chat ", text}));
  }
}

TEST(SendEventTest, TheHandlerSourceIsFixed) {
  EXPECT_EQ(handlerSource,
            "on sendtext(theChat, theWords)\n"
            "  tell application \"Messages\" to send theWords to chat id theChat\n"
            "end sendtext");
  EXPECT_EQ(handlerSource.size(), 109u);
}

// Only choosing the account may fail quietly. A send in a try block could
// have its failure hidden, or be followed by another in the error handler:
// each handler holds exactly one send, outside every try block.
TEST(SendEventTest, EachHandlerSendsOnceOutsideAnyTry) {
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    int depth = 0, sends = 0, sendsInTry = 0;
    std::istringstream lines{std::string(source)};
    for (std::string line; std::getline(lines, line);) {
      const std::string statement = line.substr(line.find_first_not_of(' '));
      if (statement == "try") ++depth;
      if (statement == "end try") --depth;
      if (statement.find("send ") != std::string::npos) {
        ++sends;
        if (depth > 0) ++sendsInTry;
      }
    }
    EXPECT_EQ(depth, 0) << source;
    EXPECT_EQ(sends, 1) << source;
    EXPECT_EQ(sendsInTry, 0) << source;
  }
}

// The store's own names, exactly; without one, the GUID's first field.
TEST(SendEventTest, TheChatsServiceFromTheStore) {
  struct Case {
    std::optional<std::string> name;
    std::string guid;
    Service service;
  };
  const std::vector<Case> cases = {
      {"SMS", "any;-;+15551234567", Service::sms},
      {"RCS", "any;-;+15551234567", Service::rcs},
      {"iMessage", "any;-;+15551234567", Service::iMessage},
      {"iMessage", "SMS;-;+15551234567", Service::iMessage},  // the name decides
      {"sms", "SMS;-;+15551234567", Service::iMessage},
      {"RCS ", "any;-;+15551234567", Service::iMessage},
      {"", "RCS;-;+15551234567", Service::iMessage},
      {std::nullopt, "SMS;-;+15551234567", Service::sms},
      {std::nullopt, "RCS;-;+15551234567", Service::rcs},
      {std::nullopt, "iMessage;-;+15551234567", Service::iMessage},
      {std::nullopt, "any;-;+15551234567", Service::iMessage},
      {std::nullopt, "SMS", Service::sms},
      {std::nullopt, "", Service::iMessage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chatService(c.name, c.guid), c.service)
        << c.name.value_or("(none)") << " " << c.guid;
  }
}

TEST(SendFailureTest, OnlyTheRefusalNumberMeansRefused) {
  using platform::ScriptError;
  struct Case {
    const char* name;
    std::optional<ScriptError> error;
    std::optional<Stop> stop;
  };
  const std::vector<Case> cases = {
      {"no error", std::nullopt, std::nullopt},
      {"refused", ScriptError{-1743}, Stop::messagesRefused},
      {"not decided yet", ScriptError{-1744}, Stop::sendFailed},
      {"positive twin", ScriptError{1743}, Stop::sendFailed},
      {"other error", ScriptError{-1700}, Stop::sendFailed},
      {"number zero is still an error", ScriptError{0}, Stop::sendFailed},
      {"no number", ScriptError{}, Stop::sendFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(sendFailure(c.error), c.stop) << c.name;
}

}  // namespace
}  // namespace msgbridge
