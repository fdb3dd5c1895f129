#include "sending/send.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>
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

// The text of a line without its quoted texts, a list's braces and commas
// standing as spaces: the terms it names.
std::string termsOf(const std::string& text) {
  std::string terms;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted || c == '"') continue;
    terms += c == '{' || c == '}' || c == ',' ? ' ' : c;
  }
  return terms;
}

bool names(const std::string& text, const std::string& term) {
  const std::string terms = " " + termsOf(text) + " ";
  return terms.find(" " + term + " ") != std::string::npos;
}

// A reference looked up in a try block must fail there, not later, where its
// failure is no longer caught: each is read in the same statement ("set V to
// id of ...") or forced in the same block's body, by reading it, before the
// block ends.
TEST(SendEventTest, EachLookUpInATryIsForcedThere) {
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    SCOPED_TRACE(source);
    const std::vector<Line> lines = linesOf(source);
    int lookUps = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      const std::size_t to = line.text.find(" to ");
      const bool looksUp = line.text.find(" chat id ") != std::string::npos ||
                           line.text.find(" account id ") != std::string::npos ||
                           line.text.find(" first account ") != std::string::npos;
      if (!looksUp || line.depth == 0 || !line.text.starts_with("set ")) continue;
      ++lookUps;
      EXPECT_FALSE(line.inErrorHandler) << line.text;
      if (line.text.compare(to, 7, " to id ") == 0) continue;    // read where it is looked up
      const std::string variable = line.text.substr(4, to - 4);  // "set V to"
      bool forced = false;
      for (std::size_t j = i + 1; j < lines.size() && lines[j].tryBlock == line.tryBlock; ++j) {
        if (!lines[j].inErrorHandler && names(lines[j].text, "of " + variable)) forced = true;
      }
      EXPECT_TRUE(forced) << line.text;
    }
    EXPECT_GT(lookUps, 0);
  }
}

// What a try block's error handler does with an error.
enum class Handled {
  kept,     // nothing raised: the handler goes on after the block
  passed,   // raised again as it came
  renamed,  // raised under a number of the handler's own
};

std::ostream& operator<<(std::ostream& out, Handled handled) {
  constexpr const char* names[] = {"kept", "passed", "renamed"};
  return out << names[static_cast<int>(handled)];
}

// The numbers of an "if theNumber is ..." condition: one, or a list in
// braces ("in {-1743, -1712}"); nothing for any other form.
std::optional<std::vector<std::int64_t>> numbersOf(std::string condition) {
  const bool listed = condition.starts_with("in {") && condition.ends_with("}");
  if (listed) condition = condition.substr(4, condition.size() - 5);
  std::vector<std::int64_t> numbers;
  std::istringstream items(condition);
  for (std::string item; std::getline(items, item, ',');) {
    if (!listed && !numbers.empty()) return std::nullopt;
    item.erase(0, item.find_first_not_of(' '));
    std::int64_t number = 0;
    const char* end = item.data() + item.size();
    const auto [read, failure] = std::from_chars(item.data(), end, number);
    if (failure != std::errc{} || read != end) return std::nullopt;
    numbers.push_back(number);
  }
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

// Plays an error handler's lines, as both handlers write them, for an error
// of that number: "error theMessage number theNumber" raises it as it came;
// "if theNumber is <condition> then <raise>" raises when the number meets
// the condition. A line of another form fails the test rather than be
// guessed at.
std::optional<Handled> handledAs(const std::vector<std::string>& errorHandler,
                                 std::int64_t number) {
  const std::string asItCame = "error theMessage number theNumber";
  for (const std::string& line : errorHandler) {
    if (line == asItCame) return Handled::passed;
    const std::string when = "if theNumber is ";
    const std::size_t then = line.find(" then ");
    const auto numbers = line.starts_with(when) && then != std::string::npos
                             ? numbersOf(line.substr(when.size(), then - when.size()))
                             : std::nullopt;
    const std::string raise = then == std::string::npos ? "" : line.substr(then + 6);
    if (!numbers || !raise.starts_with("error ")) {
      ADD_FAILURE() << "an error handler's line of no known form: " << line;
      return std::nullopt;
    }
    if (std::ranges::find(*numbers, number) == numbers->end()) continue;
    return raise == asItCame ? Handled::passed : Handled::renamed;
  }
  return Handled::kept;
}

// A try block that asks Messages for something (a chat or an account): its
// "on error" line and the lines of its error handler after it.
struct AskingBlock {
  std::string onError;
  std::vector<std::string> errorHandler;
};

std::vector<AskingBlock> askingBlocks(std::string_view source) {
  struct Block {
    bool asks = false;
    AskingBlock read;
  };
  std::vector<Block> blocks;
  for (const Line& line : linesOf(source)) {
    if (line.tryBlock < 0) continue;
    const auto index = static_cast<std::size_t>(line.tryBlock);
    if (index >= blocks.size()) blocks.resize(index + 1);
    Block& block = blocks[index];
    if (!line.inErrorHandler) {
      if (names(line.text, "chat") || names(line.text, "account")) block.asks = true;
    } else if (line.text.starts_with("on error")) {
      block.read.onError = line.text;
    } else if (line.text != "end try") {
      block.read.errorHandler.push_back(line.text);
    }
  }
  std::vector<AskingBlock> asking;
  for (const Block& block : blocks) {
    if (block.asks) asking.push_back(block.read);
  }
  return asking;
}

// Whichever event meets them, a refusal must end the run as refused (status
// 7), and a time-out or Messages gone must end it at once (status 9) rather
// than leave each later step of the choice of account to wait out a
// time-out again: no try block that asks Messages for something keeps them
// to itself. Only finding nothing moves the second handler on to its next
// step; the first names it for the second try.
TEST(SendEventTest, EachTryPassesOnWhatEndsTheRunAndKeepsOnlyFindingNothing) {
  const struct {
    const char* name;
    std::int64_t number;
    Handled byTheChatsLookup;  // the first handler's one try block
    Handled byEachStep;        // each of the second handler's four
  } cases[] = {
      {"refused", -1743, Handled::passed, Handled::passed},
      {"timed out", -1712, Handled::passed, Handled::passed},
      {"Messages not running", -600, Handled::passed, Handled::passed},
      {"connection invalid", -609, Handled::passed, Handled::passed},
      // Found nothing: the chat, or an account of the step's kind.
      {"no such object", -1728, Handled::renamed, Handled::kept},
      {"invalid index", -1719, Handled::passed, Handled::kept},
  };
  const std::vector<AskingBlock> lookups = askingBlocks(handlerSource);
  const std::vector<AskingBlock> steps = askingBlocks(participantHandlerSource);
  ASSERT_EQ(lookups.size(), 1u);
  ASSERT_EQ(steps.size(), 4u);
  for (const auto& blocks : {lookups, steps}) {
    for (const AskingBlock& block : blocks) {
      // The names the error handler's lines are played by.
      EXPECT_EQ(block.onError, "on error theMessage number theNumber");
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handledAs(lookups[0].errorHandler, c.number), c.byTheChatsLookup);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(handledAs(steps[i].errorHandler, c.number), c.byEachStep) << "step " << i + 1;
    }
  }
}

// One step of the second handler's choice of account: a line that sets
// theChosen, and what it takes.
struct Step {
  bool chatsOwn;        // the chat's own account, by its id; else the first account found
  bool enabledOnly;     // only an enabled one
  bool ofTheType;       // only one of the type being tried (theType)
  bool guarded;         // only while nothing is chosen yet
  bool inTheTypesLoop;  // tried for each type in turn
};

// The second handler prefers an enabled account but never requires one (an
// account that sends may read `enabled` false), and never takes an account
// of another type than the one it tries. For each type in turn (an RCS
// chat's, then SMS), it takes, while nothing is chosen: the chat's own
// account when enabled, the first enabled account, the chat's own account,
// the first account.
TEST(SendEventTest, TheSecondHandlerPrefersEnabledAccountsButNeverRequiresThem) {
  const std::vector<Line> lines = linesOf(participantHandlerSource);
  std::vector<Step> steps;
  bool inLoop = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].text;
    if (text == "repeat with theEntry in theTypes") inLoop = true;
    if (text == "end repeat") inLoop = false;
    const std::size_t chosen = text.find("set theChosen to ");
    if (chosen == std::string::npos || text.ends_with("set theChosen to missing value")) continue;
    SCOPED_TRACE(text);
    ASSERT_GT(lines[i].depth, 0);  // in a try block of its own
    const bool own = text.ends_with("set theChosen to theAccountId");
    const std::string wanted = own ? text.substr(0, chosen) : text.substr(chosen);
    // The try block's "try" line, and the "if" above it.
    std::size_t opens = i;
    while (opens > 0 && lines[opens].text != "try") --opens;
    ASSERT_GT(opens, 0u);
    const std::string& guard = lines[opens - 1].text;
    steps.push_back({
        .chatsOwn = own,
        .enabledOnly = wanted.find("enabled") != std::string::npos,
        .ofTheType = own ? names(wanted, "service type of theOwn is theType")
                         : names(wanted, "whose service type is theType"),
        .guarded = guard.starts_with("if theChosen is missing value ") && guard.ends_with(" then"),
        .inTheTypesLoop = inLoop,
    });
    // Enabled is read of that account: of the chat's own, or in the whose clause.
    if (steps.back().enabledOnly) {
      EXPECT_TRUE(own ? names(wanted, "and enabled of theOwn")
                      : wanted.ends_with(" and enabled is true"));
    }
  }
  const std::vector<std::pair<bool, bool>> order = {
      {true, true}, {false, true}, {true, false}, {false, false}};  // own?, enabled only?
  ASSERT_EQ(steps.size(), order.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].chatsOwn, order[i].first);
    EXPECT_EQ(steps[i].enabledOnly, order[i].second);
    EXPECT_TRUE(steps[i].ofTheType);
    EXPECT_TRUE(steps[i].guarded);
    EXPECT_TRUE(steps[i].inTheTypesLoop);
  }
}

// No account found is a failure of the project's own number, raised before
// the send and outside every try, so that nothing is handed over and nothing
// hides it; the send goes through the account chosen.
TEST(SendEventTest, NoAccountFoundEndsTheSecondHandlerBeforeItSends) {
  const std::vector<Line> lines = linesOf(participantHandlerSource);
  const std::string raised = "number " + std::to_string(noAccount);
  std::optional<std::size_t> raise, sent;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text.ends_with(raised)) {
      EXPECT_FALSE(raise) << lines[i].text;
      raise = i;
    }
    if (sends(lines[i])) sent = i;
  }
  ASSERT_TRUE(raise && sent);
  EXPECT_EQ(lines[*raise].depth, 0);
  EXPECT_TRUE(lines[*raise].text.starts_with("if theChosen is missing value then error "))
      << lines[*raise].text;
  EXPECT_EQ(*sent, *raise + 1);
  EXPECT_EQ(lines[*sent].text, "send theWords to participant theHandle of account id theChosen");
}

// On a system whose Messages knows no RCS the term compiles as a variable
// that fails where it is read: only inside a try block's body, where that
// failure is caught. There RCS is tried before SMS, which a failing term
// leaves alone.
TEST(SendEventTest, TheRcsTermStandsOnlyInATry) {
  int named = 0;
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    for (const Line& line : linesOf(source)) {
      if (!names(line.text, "RCS")) continue;
      ++named;
      EXPECT_GT(line.depth, 0) << line.text;
      EXPECT_FALSE(line.inErrorHandler) << line.text;
      EXPECT_EQ(line.text, "set theTypes to {RCS, SMS}");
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
      // What ends the choice of account at once fails the send, refused only when refused.
      {"timed out", ScriptError{-1712}, Stop::sendFailed},
      {"Messages not running", ScriptError{-600}, Stop::sendFailed},
      {"connection invalid", ScriptError{-609}, Stop::sendFailed},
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
