#include "app/request_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "support/repeated.h"

namespace msgbridge {
namespace {

using testing::repeated;

TEST(LooksLikeAPersonTest, Cases) {
  const std::string accented = "a\u0301";  // one character, three bytes
  struct Case {
    std::string handle;
    bool person;
  };
  const Case cases[] = {
      {"", false},
      {"@", true},
      {"someone@example.com", true},
      {"not an address @ all!", true},  // "@" decides; nothing else is looked at
      // at most 254 characters, counted as clusters whatever the bytes
      {repeated(accented, 253) + "@", true},
      {repeated(accented, 254) + "@", false},
      {repeated("x", 253) + "@", true},
      {repeated("x", 254) + "@", false},
      {"+" + repeated("1\u0301", 253), true},
      {repeated("1", 255), false},
      // "urn:" in lower case only, and before the "@" test
      {"urn:biz:x@y", false},
      {"urn:1234567", false},
      {"URN:biz:x@y", true},
      {"Urn:x@y", true},
      {"urn:\u0301x@y", true},  // the fourth character is a colon with a mark, not ":"
      {"@\u0301", false},       // an "@" with a mark is no "@"
      // phone numbers: at least 7 number characters and only "+-() " besides
      {"1234567", true},
      {"123456", false},
      {"+1 (555) 123-4567", true},
      {"((12)3456-7+", true},  // no rule on where punctuation stands
      {"12 34 56", false},
      {"123.4567", false},
      {"123/4567", false},
      {"1234567a", false},
      {"123\t4567", false},
      {"123\u00A04567", false},
      {"123\uFF0D4567", false},  // a full-width hyphen is not "-"
      {"123-\u03014567", false},  // neither is a hyphen with a mark
      {"1\u03012\u0301345 67", true},  // a number with a mark still is one
      // numbers of every script and kind: each a number since Unicode 6 or
      // earlier, in every ICU the tool meets (digits of scripts added later are
      // no numbers to an older ICU)
      {"\u0660\u0661\u0662\u0663\u0664\u0665\u0666", true},  // Arabic-Indic
      {"\u0660\u0661\u0662\u0663\u0664\u0665", false},
      {"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17", true},  // full-width
      {"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03", true},  // CJK numerals
      {"\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077", true},  // superscripts
      {"\u00BD\u2162\u2460 1234", true},  // fraction, Roman numeral, circled digit
      {"+\u0967\u0968\u0969-\u096A\u096B\u096C\u096D", true},  // Devanagari
      {"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looksLikeAPerson(c.handle), c.person) << c.handle;
}

TEST(HandlesTest, ReturnsTheListWholeWithDuplicates) {
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    expected.push_back(i % 3 == 0 ? "same@example.com" : "+1 555 000 " + std::to_string(1000 + i));
  }
  EXPECT_EQ(handles(Request{{"handles", expected}, {"other", 1}}), expected);
  EXPECT_EQ(handles(Request{{"handles", Request::array({" @ "})}}), std::vector<std::string>{" @ "});
}

TEST(HandlesTest, AnythingElseEndsWithBadInput) {
  const std::string good = "a@b.c";
  const Request cases[] = {
      Request::object(),
      Request{{"handle", good}},
      Request{{"handles", good}},
      Request{{"handles", nullptr}},
      Request{{"handles", Request::object()}},
      Request{{"handles", Request::array()}},
      Request{{"handles", Request::array({good, 5})}},
      Request{{"handles", Request::array({good, nullptr})}},
      Request{{"handles", Request::array({good, Request::array({good})})}},
      Request{{"handles", std::vector<std::string>(61, good)}},
      Request{{"handles", Request::array({good, "12345", good})}},
      Request{{"handles", Request::array({good, ""})}},
      Request::array({Request{{"handles", Request::array({good})}}}),
  };
  for (const Request& c : cases) {
    EXPECT_EXIT(handles(c), ::testing::ExitedWithCode(2), "") << c.dump();
  }
}

TEST(HandleTest, TheOneHandleOrBadInput) {
  EXPECT_EQ(handle(Request{{"handle", "+1 (555) 123-4567"}, {"handles", 5}}), "+1 (555) 123-4567");
  const Request cases[] = {
      Request::object(),
      Request{{"handles", Request::array({"a@b.c"})}},
      Request{{"handle", nullptr}},
      Request{{"handle", Request::array({"a@b.c"})}},
      Request{{"handle", ""}},
      Request{{"handle", "urn:biz:a@b.c"}},
      Request::array({Request{{"handle", "a@b.c"}}}),
  };
  for (const Request& c : cases) {
    EXPECT_EXIT(handle(c), ::testing::ExitedWithCode(2), "") << c.dump();
  }
}

TEST(LimitTest, IntegersAreClampedAndAnythingElseGivesTheDefault) {
  struct Case {
    std::string_view request;
    std::int64_t expected;  // with most 60 and usual 30
  };
  const Case cases[] = {
      {R"({"limit": 0})", 1},
      {R"({"limit": 1})", 1},
      {R"({"limit": -5})", 1},
      {R"({"limit": 2})", 2},
      {R"({"limit": 59})", 59},
      {R"({"limit": 60})", 60},
      {R"({"limit": 61})", 60},
      {R"({"limit": 1000})", 60},
      {R"({"limit": 9223372036854775807})", 60},
      {R"({"limit": -9223372036854775808})", 1},
      {R"({"limit": 9223372036854775808})", 30},   // past the signed range
      {R"({"limit": 18446744073709551615})", 30},
      {R"({"limit": 18446744073709551616})", 30},  // past 64 bits: read as a float
      {R"({"limit": -9223372036854775809})", 30},
      {R"({"limit": 2.5})", 30},
      {R"({"limit": 12.0})", 30},
      {R"({"limit": 1e1})", 30},
      {R"({"limit": true})", 30},
      {R"({"limit": false})", 30},
      {R"({"limit": "7"})", 30},
      {R"({"limit": null})", 30},
      {R"({"limit": [7]})", 30},
      {R"({"limit": {"n": 7}})", 30},
      {R"({"Limit": 7})", 30},
      {R"({})", 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limit(Request::parse(c.request), 60, 30), c.expected) << c.request;
  }
}

TEST(LimitTest, UnsignedValuesBoundsAndAnUnclampedDefault) {
  EXPECT_EQ(limit(Request{{"limit", std::uint64_t{7}}}, 60, 30), 7);
  EXPECT_EQ(limit(Request{{"limit", std::uint64_t{1} << 63}}, 60, 30), 30);
  EXPECT_EQ(limit(Request{{"limit", 41}}, 40, 12), 40);
  EXPECT_EQ(limit(Request{{"limit", 40}}, 40, 12), 40);
  EXPECT_EQ(limit(Request::object(), 40, 12), 12);
  EXPECT_EQ(limit(Request::object(), 40, 100), 100);  // the default is not clamped
  EXPECT_EQ(limit(Request::object(), 40, -3), -3);
  EXPECT_EQ(limit(Request::array({7}), 40, 12), 12);
}

// "page" takes no default: a page asked for and not understood ends the run.
TEST(PageTest, TheEmptyTextACursorOfTheConversationOrBadInput) {
  constexpr std::string_view ada = "+15551234567";
  const std::string older = cursorText(OlderPage{{700000000000000000, 42}}, ada);
  EXPECT_FALSE(page(Request::object(), ada));
  EXPECT_FALSE(page(Request{{"limit", 5}}, ada));
  ASSERT_TRUE(page(Request{{"page", ""}}, ada));
  EXPECT_TRUE(std::holds_alternative<LatestPage>(*page(Request{{"page", ""}}, ada)));
  ASSERT_TRUE(page(Request{{"page", older}}, ada));
  EXPECT_EQ(std::get<OlderPage>(*page(Request{{"page", older}}, ada)).before.id, 42);
  const Request cases[] = {
      Request{{"page", nullptr}},
      Request{{"page", 0}},
      Request{{"page", false}},
      Request{{"page", Request::array({""})}},
      Request{{"page", Request::object()}},
      Request{{"page", " "}},
      Request{{"page", older.substr(1)}},
      Request{{"page", older + "0"}},
  };
  for (const Request& c : cases) {
    EXPECT_EXIT(static_cast<void>(page(c, ada)), ::testing::ExitedWithCode(2), "") << c.dump();
  }
  EXPECT_EXIT(static_cast<void>(page(Request{{"page", older}}, "+15551234568")),
              ::testing::ExitedWithCode(2), "");
}

TEST(FlagTest, OnlyTrueIsTrue) {
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"askNames": true})", true},  {R"({"askNames": false})", false},
      {R"({"askNames": 1})", false},    {R"({"askNames": "true"})", false},
      {R"({"askNames": null})", false}, {R"({"AskNames": true})", false},
      {R"({})", false},                 {R"([true])", false},
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(flag(Request::parse(request), "askNames"), expected) << request;
  }
}

}  // namespace
}  // namespace msgbridge
