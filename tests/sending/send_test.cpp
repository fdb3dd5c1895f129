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
            "end sendtext");
}

// A handler's source read line by line, each line trimmed, with the try
// block it stands in (the innermost), and whether in that block's body or
// its error handler. AppleScript's blocks open and close on lines of their
// own, as both handlers write them.
struct Line {
  std::string text;
  int tryBlock = -1;  // -1: outside every try
  int depth = 0;      // how many try blocks it stands in
  bool inErrorHandler = false;
};

std::vector<Line> linesOf(std::string_view source) {
  std::vector<Line> read;
  struct Open {
    int block;
    bool inErrorHandler;
  };
  std::vector<Open> open;
  int blocks = 0;
  std::istringstream lines{std::string(source)};
  for (std::string line; std::getline(lines, line);) {
    const std::string text = line.substr(line.find_first_not_of(' '));
    if (text == "end try") open.pop_back();
    if (text.starts_with("on error") && !open.empty()) open.back().inErrorHandler = true;
    read.push_back({.text = text,
                    .tryBlock = open.empty() ? -1 : open.back().block,
                    .depth = static_cast<int>(open.size()),
                    .inErrorHandler = !open.empty() && open.back().inErrorHandler});
    if (text == "try") open.push_back({blocks++, false});
  }
  EXPECT_TRUE(open.empty()) << source;
  return read;
}

bool sends(const Line& line) { return line.text.starts_with("send "); }

// Only looking up the chat and choosing the account may fail quietly. A
// send in a try block could have its failure hidden, or be followed by
// another in the error handler: each handler holds exactly one send, outside
// every try block.
TEST(SendEventTest, EachHandlerSendsOnceOutsideAnyTry) {
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    SCOPED_TRACE(source);
    int sent = 0;
    for (const Line& line : linesOf(source)) {
      if (line.text.find("send ") == std::string::npos) continue;
      ++sent;
      EXPECT_TRUE(sends(line)) << line.text;
      EXPECT_EQ(line.depth, 0) << line.text;
    }
    EXPECT_EQ(sent, 1);
  }
}

// The second try starts on chatNotFound alone. The first handler raises it
// from the error handler of the try that looks up the chat (and forces the
// lookup by getting its id), only for -1728 and before its send; every
// other error leaves that handler with the number it came with.
TEST(SendEventTest, OnlyTheChatsLookupRaisesTheNumberOfTheSecondTry) {
  const std::vector<Line> lines = linesOf(handlerSource);
  const std::string raised = "number " + std::to_string(chatNotFound);
  std::vector<std::size_t> raising;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text.find(raised) != std::string::npos) raising.push_back(i);
  }
  ASSERT_EQ(raising.size(), 1u);
  const Line& raise = lines[raising.front()];
  ASSERT_TRUE(raise.inErrorHandler) << raise.text;
  EXPECT_TRUE(raise.text.starts_with("if theNumber is -1728 then error ")) << raise.text;

  bool looksUp = false, forces = false, reraises = false;
  std::string errorHandler;
  std::size_t blockEnd = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.tryBlock != raise.tryBlock) continue;
    blockEnd = i + 1;  // the block's "end try" is the line after its last
    if (line.inErrorHandler) {
      if (line.text.starts_with("on error")) errorHandler = line.text;
      // The error as it came: "on error M number N" raises "error M number N".
      if (line.text == "error theMessage number theNumber") reraises = true;
      continue;
    }
    EXPECT_FALSE(sends(line)) << line.text;
    if (line.text == "set theTarget to chat id theChat") looksUp = true;
    if (line.text == "get id of theTarget") forces = true;
  }
  EXPECT_TRUE(looksUp);
  EXPECT_TRUE(forces);
  EXPECT_EQ(errorHandler, "on error theMessage number theNumber");
  EXPECT_TRUE(reraises);
  // The send comes after that block, and sends to what it looked up.
  std::size_t send = 0;
  while (send < lines.size() && !sends(lines[send])) ++send;
  ASSERT_LT(send, lines.size());
  EXPECT_GT(send, blockEnd);
  EXPECT_EQ(lines[send].text, "send theWords to theTarget");
}

// The text of a line without its quoted texts: the terms it names.
std::string termsOf(const std::string& text) {
  std::string terms;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c != '"') terms += c;
  }
  return terms;
}

bool names(const std::string& text, const std::string& term) {
  const std::string terms = " " + termsOf(text) + " ";
  return terms.find(" " + term + " ") != std::string::npos;
}

// A reference looked up in a try block must fail there, not later, where its
// failure is no longer caught: each is forced in the same block's body, by
// reading it, before the block ends.
TEST(SendEventTest, EachLookUpInATryIsForcedThere) {
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    SCOPED_TRACE(source);
    const std::vector<Line> lines = linesOf(source);
    int lookUps = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      const bool looksUp = line.text.find(" to chat id ") != std::string::npos ||
                           line.text.find(" to account id ") != std::string::npos ||
                           line.text.find(" to first account ") != std::string::npos;
      if (!looksUp || line.depth == 0) continue;
      ++lookUps;
      EXPECT_FALSE(line.inErrorHandler) << line.text;
      const std::string variable = line.text.substr(4, line.text.find(" to ") - 4);  // "set V to"
      bool forced = false;
      for (std::size_t j = i + 1; j < lines.size() && lines[j].tryBlock == line.tryBlock; ++j) {
        if (!lines[j].inErrorHandler && names(lines[j].text, "of " + variable)) forced = true;
      }
      EXPECT_TRUE(forced) << line.text;
    }
    EXPECT_GT(lookUps, 0);
  }
}

// The second handler uses no account that is disabled or of another service
// type than the chat's: every account it may choose is asked for, or checked,
// as enabled and of the chat's type (theType), but the SMS account an RCS
// chat falls back to.
TEST(SendEventTest, TheSecondHandlerChoosesOnlyEnabledAccountsOfTheService) {
  int chosen = 0;
  for (const Line& line : linesOf(participantHandlerSource)) {
    if (line.text.find("set theAccount to ") == std::string::npos ||
        line.text.ends_with("set theAccount to missing value")) {
      continue;
    }
    ++chosen;
    SCOPED_TRACE(line.text);
    if (line.text.ends_with("set theAccount to theFound")) {
      EXPECT_NE(line.text.find("if enabled of theFound and service type of theFound is theType "),
                std::string::npos);
    } else {
      EXPECT_TRUE(line.text.ends_with(" and enabled is true"));
      EXPECT_TRUE(line.text.find("whose service type is theType ") != std::string::npos ||
                  line.text.find("whose service type is SMS ") != std::string::npos);
    }
  }
  EXPECT_EQ(chosen, 3);
}

// On a system whose Messages knows no RCS the term compiles as a variable
// that fails where it is read: only inside a try block's body, where that
// failure is caught.
TEST(SendEventTest, TheRcsTermStandsOnlyInATry) {
  int named = 0;
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    for (const Line& line : linesOf(source)) {
      if (!names(line.text, "RCS")) continue;
      ++named;
      EXPECT_GT(line.depth, 0) << line.text;
      EXPECT_FALSE(line.inErrorHandler) << line.text;
    }
  }
  EXPECT_EQ(named, 1);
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
    EXPECT_EQ(chatService(c.name, c.guid), c.service) << c.name.value_or("(none)") << " " << c.guid;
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
