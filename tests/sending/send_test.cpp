#include "sending/send.h"

#include <gtest/gtest.h>

#include <optional>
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
      {.name = "to the person on iMessage",
       .event = participantEvent(text, "+15551234567", Service::iMessage),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "iMessage", text}},
      {.name = "to the person on SMS",
       .event = participantEvent(text, "+15551234567", Service::sms),
       .handler = "sendtoparticipant",
       .arguments = {"+15551234567", "SMS", text}},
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

TEST(SendEventTest, TheHandlerSourcesAreFixed) {
  EXPECT_EQ(handlerSource,
            "on sendtext(theChat, theWords)\n"
            "  tell application \"Messages\" to send theWords to chat id theChat\n"
            "end sendtext");
  EXPECT_EQ(handlerSource.size(), 109u);
  EXPECT_EQ(participantHandlerSource,
            "on sendtoparticipant(theHandle, theService, theWords)\n"
            "  tell application \"Messages\"\n"
            "    if theService is \"SMS\" then\n"
            "      set theAccount to first account whose service type is SMS\n"
            "    else\n"
            "      set theAccount to first account whose service type is iMessage\n"
            "    end if\n"
            "    send theWords to participant theHandle of theAccount\n"
            "  end tell\n"
            "end sendtoparticipant");
}

TEST(SendEventTest, OnlyTheStoresSMSServiceGoesThroughSMS) {
  const std::vector<std::pair<std::optional<std::string>, Service>> cases = {
      {"SMS", Service::sms},
      {"iMessage", Service::iMessage},
      {"sms", Service::iMessage},
      {"RCS", Service::iMessage},
      {"SMS ", Service::iMessage},
      {"", Service::iMessage},
      {std::nullopt, Service::iMessage},
  };
  for (const auto& [name, service] : cases) {
    EXPECT_EQ(serviceNamed(name ? &*name : nullptr), service) << name.value_or("(none)");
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
