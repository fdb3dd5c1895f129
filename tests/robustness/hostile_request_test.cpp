// Requests built to hurt, through the real executable, for every job: each
// run ends with the status the protocol gives, writes nothing on failure,
// one JSON object on success, and never anything to standard error.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/messages_peer.h"
#include "support/repeated.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::repeated;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;
using testing::ToolRun;

const std::string person = "+15551234567";  // no chat in the quick home
const std::string ada = "ada@example.org";  // a chat with one message in every home

// The statuses expected of recent, threads, read and send; check reads no
// input and always answers.
struct Want {
  int recent, threads, read, send;
};
constexpr Want refused{.recent = 2, .threads = 2, .read = 2, .send = 2};
// A request object that no job's required field is right in.
constexpr Want onlyRecent{.recent = 0, .threads = 2, .read = 2, .send = 2};
// Every field right; send passes its checks and finds no chat with the person.
constexpr Want accepted{.recent = 0, .threads = 0, .read = 0, .send = 8};
// Every field right but the text, which send alone reads.
constexpr Want textRefused{.recent = 0, .threads = 0, .read = 0, .send = 2};

// The valid fields of every job, to stand beside a hostile one.
const std::string validFields =
    R"("handle":"+15551234567","handles":["+15551234567"],"text":"hi","limit":5)";

std::string withValid(const std::string& more) { return "{" + validFields + "," + more + "}"; }

// A request naming the handle wherever a job reads one, with a text to send.
std::string handleRequest(const std::string& handle) {
  return R"({"handle":")" + handle + R"(","handles":[")" + handle + R"("],"text":"hi"})";
}

// The key each job's reply holds.
const char* replyKey(std::string_view job) {
  if (job == "recent") return "people";
  if (job == "threads") return "threads";
  if (job == "read") return "messages";
  if (job == "send") return "sent";
  return "access";
}

void expectEnding(const ToolRun& run, std::string_view job, int status, const std::string& name) {
  EXPECT_EQ(run.status, status) << job << ": " << name;
  EXPECT_EQ(run.err, "") << job << ": " << name;
  if (run.status == 0) {
    const json reply = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(reply.is_object() && reply.contains(replyKey(job)))
        << job << ": " << name << ": " << run.out.substr(0, 200);
  } else {
    EXPECT_EQ(run.out, "") << job << ": " << name;
  }
}

void expectRuns(const std::filesystem::path& home, const std::string& name,
                const std::string& input, Want want, bool alsoCheck = true) {
  if (alsoCheck) expectEnding(runJob("check", input, home), "check", 0, name);
  expectEnding(runJob("recent", input, home), "recent", want.recent, name);
  expectEnding(runJob("threads", input, home), "threads", want.threads, name);
  expectEnding(runJob("read", input, home), "read", want.read, name);
  expectEnding(runJob("send", input, home), "send", want.send, name);
}

// A store with ada's chat and no chat with the person, and no automation
// peer: a send that passes its checks ends with 8 at once.
class HostileRequestTest : public ::testing::Test {
 protected:
  HostileRequestTest() {
    auto store = StoreFixture::inHome(home_.path());
    store.addMessage(store.addChat(ada, 45, "iMessage;-;" + ada), {.text = "hello", .date = 100});
  }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  TempDir home_;
};

struct Case {
  std::string name;
  std::string input;
  Want want;
};

TEST_F(HostileRequestTest, DeepNesting) {
  constexpr std::size_t levels = 100000;
  const std::vector<Case> cases = {
      {"arrays left open", repeated("[", levels), refused},
      {"arrays closed", repeated("[", levels) + repeated("]", levels), refused},
      {"objects left open", repeated(R"({"a":)", levels), refused},
      {"objects closed", repeated(R"({"a":)", levels) + "1" + repeated("}", levels), onlyRecent},
      {"arrays and objects in turn",
       repeated(R"([{"a":)", levels / 2) + "1" + repeated("}]", levels / 2), refused},
      {"nested in an ignored field",
       withValid(R"("x":)" + repeated("[", levels) + repeated("]", levels)), accepted},
      {"nested in the handle",
       R"({"handle":)" + repeated(R"({"a":)", levels) + "1" + repeated("}", levels) + "}",
       onlyRecent},
      {"nested in the handle list",
       R"({"handles":[)" + repeated("[", levels) + repeated("]", levels) + "]}", onlyRecent},
  };
  for (const Case& c : cases) expectRuns(home(), c.name, c.input, c.want);
}

// Every field takes every kind of JSON value, the rest of the request valid;
// one test per field.
class KindOfValueTest : public HostileRequestTest,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(KindOfValueTest, InTheField) {
  // A value, and which of the checked fields it passes in: the handle (as a
  // handle that looks like a person), the handles (as a list that passes) and
  // the text (as a text that can be sent). In the others of the three it
  // fails the check; limit and askNames take any value.
  struct Value {
    std::string json;
    std::set<std::string> passes;
    // Beyond the range of a double: the JSON reader refuses the request, for
    // every job alike.
    bool beyondRange = false;
  };
  const std::vector<Value> values = {
      {.json = "null"},
      {.json = "true"},
      {.json = "false"},
      {.json = "0"},
      {.json = "-1"},
      {.json = "7"},
      {.json = "2.5"},
      {.json = "12.0"},
      {.json = "-0"},
      {.json = "1e400", .beyondRange = true},
      {.json = "-1e400", .beyondRange = true},
      {.json = "1e-400"},
      {.json = "18446744073709551616"},  // 2^64
      {.json = "18446744073709551615"},  // 2^64 - 1
      {.json = "9223372036854775808"},   // 2^63
      {.json = "-9223372036854775809"},  // -2^63 - 1
      {.json = "-9223372036854775808"},  // -2^63
      {.json = "123456789012345678901234567890"},
      {.json = "-123456789012345678901234567890"},
      {.json = R"("")"},
      {.json = R"("   ")"},
      {.json = R"("x")", .passes = {"text"}},
      {.json = R"("5")", .passes = {"text"}},
      {.json = R"("+15551234567")", .passes = {"handle", "text"}},
      {.json = "[]"},
      {.json = "[null]"},
      {.json = R"(["+15551234567"])", .passes = {"handles"}},
      {.json = R"([["+15551234567"]])"},
      {.json = "{}"},
      {.json = R"({"handle":"+15551234567"})"},
  };
  const std::string& field = GetParam();
  for (const Value& value : values) {
    json base = json::parse("{" + validFields + "}");
    base.erase(field);
    const std::string input =
        base.dump().substr(0, base.dump().size() - 1) + ",\"" + field + "\":" + value.json + "}";
    // Only the field under test can fail a check.
    const auto passes = [&](const std::string& checked) {
      return field != checked || value.passes.contains(checked);
    };
    const Want want = value.beyondRange ? refused
                                        : Want{.recent = 0,
                                               .threads = passes("handles") ? 0 : 2,
                                               .read = passes("handle") ? 0 : 2,
                                               .send = passes("handle") && passes("text") ? 8 : 2};
    expectRuns(home(), field + " = " + value.json, input, want, false);
  }
}

INSTANTIATE_TEST_SUITE_P(, KindOfValueTest,
                         ::testing::Values("handle", "handles", "text", "limit", "askNames"),
                         [](const auto& info) { return info.param; });

TEST_F(HostileRequestTest, InvalidUtf8AndEscapes) {
  const std::vector<Case> cases = {
      {"stray byte in a string", "{\"handle\":\"\xff\"}", refused},
      {"stray byte before the object", "\xff{}", refused},
      {"stray byte after the object", "{}\xff", refused},
      {"stray continuation byte", "{\"pad\":\"\x80\"}", refused},
      {"overlong slash", "{\"pad\":\"\xc0\xaf\"}", refused},
      {"surrogate written in UTF-8", "{\"pad\":\"\xed\xa0\x80\"}", refused},
      {"past U+10FFFF", "{\"pad\":\"\xf4\x90\x80\x80\"}", refused},
      {"sequence cut at the quote", "{\"pad\":\"\xe2\x82\"}", refused},
      {"Latin-1 in a handle", "{\"handle\":\"caf\xe9@example.org\"}", refused},
      {"stray byte in a key", "{\"\xff\":1}", refused},
      {"lone high surrogate", R"({"pad":"\ud800"})", refused},
      {"lone low surrogate", R"({"pad":"\udc00"})", refused},
      {"high surrogate before a letter", R"({"pad":"\ud800\u0041"})", refused},
      {"two high surrogates", R"({"pad":"\ud800\ud800"})", refused},
      {"lone surrogate in a handle", withValid(R"("handles":["\udfff@example.org"])"), refused},
      {"escaped pair", withValid(R"("text":"\ud83d\ude00")"), accepted},
      {"well-formed UTF-8 everywhere",
       "{\"handle\":\"zo\xc3\xab@example.org\",\"handles\":[\"zo\xc3\xab@example.org\"],"
       "\"text\":\"\xc3\xbcn\xc3\xaf\"}",
       accepted},
      {"escaped zero in an ignored field", withValid(R"("pad":"a\u0000b")"), accepted},
      {"zero byte after the object", std::string("{}\0", 3), refused},
      {"zero byte, then anything", std::string("{}\0\xff]]", 6), refused},
      {"zero byte before the object", std::string("\0{}", 3), refused},
      {"zero byte in a string", std::string("{\"pad\":\"a\0b\"}", 13), refused},
      {"zero byte in a key", std::string("{\"a\0\":1}", 8), refused},
      {"escaped zero after a phone number", R"({"handle":"+15551234567\u0000"})", onlyRecent},
  };
  for (const Case& c : cases) expectRuns(home(), c.name, c.input, c.want);
}

// A zero character is part of the handle: it must not match the handle
// before it. Were it cut there, ada's chat would be read and sent to.
TEST_F(HostileRequestTest, AZeroCharacterInAHandleMatchesNothing) {
  const std::string request =
      R"({"handle":"ada@example.org\u0000","handles":["ada@example.org\u0000"],"text":"hi"})";
  EXPECT_EQ(runJob("read", request, home()).out, R"({"messages":[],"unreadable":0})");
  const json threads = json::parse(runJob("threads", request, home()).out);
  EXPECT_EQ(threads["threads"][0]["handle"], std::string("ada@example.org\0", 16));
  EXPECT_TRUE(threads["threads"][0]["lastId"].is_null());
  EXPECT_EQ(runJob("send", request, home()).status, 8);
}

// Requests of megabytes; one test per case, each making only its own input.
struct HugeCase {
  std::string name;
  std::function<std::string()> make;
  Want want;
};

const std::vector<HugeCase>& hugeCases() {
  constexpr std::size_t mebibyte = 1 << 20;
  static const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  static const auto millionHandles = [] {
    return "[" + repeated(R"("+15551234567",)", 999999) + R"("+15551234567"])";
  };
  static const std::vector<HugeCase> cases = {
      {"EightMebibytesInAnIgnoredField",
       [] { return withValid(R"("pad":")" + std::string(8 * mebibyte, 'a') + "\""); }, accepted},
      {"AMillionHandles",
       [] { return R"({"handle":"+15551234567","text":"hi","handles":)" + millionHandles() + "}"; },
       {.recent = 0, .threads = 2, .read = 0, .send = 8}},
      {"AMillionHandlesInAnIgnoredField", [] { return withValid(R"("pad":)" + millionHandles()); },
       accepted},
      {"AHundredThousandKeys",
       [] {
         std::string all = "{" + validFields;
         for (int i = 0; i < 100000; ++i) all += ",\"k" + std::to_string(i) + "\":1";
         return all + "}";
       },
       accepted},
      {"AMebibyteHandle", [] { return handleRequest("@" + std::string(mebibyte, 'a')); },
       onlyRecent},
      {"AMebibyteOfDigits",
       [] { return R"({"handle":")" + std::string(mebibyte, '5') + R"(","text":"hi"})"; },
       onlyRecent},
      {"Handles254CharactersLong", [] { return handleRequest(std::string(253, 'a') + "@"); },
       accepted},
      {"Handles255CharactersLong", [] { return handleRequest(std::string(254, 'a') + "@"); },
       onlyRecent},
      // Two characters of 2 MB: "@", then a letter carrying a million marks.
      {"AMillionCombiningMarks", [] { return handleRequest("@a" + repeated("\u0301", 1000000)); },
       accepted},
      {"TextOf2000CharactersOfSeveralScalars",
       [] { return withValid(R"("text":")" + repeated(family, 2000) + "\""); }, accepted},
      {"TextOf2001Characters",
       [] { return withValid(R"("text":")" + repeated(family, 2001) + "\""); }, textRefused},
      {"EightMebibytesOfTextToSend",
       [] { return withValid(R"("text":")" + std::string(8 * mebibyte, 'a') + "\""); },
       textRefused},
  };
  return cases;
}

class HugeRequestTest : public HostileRequestTest,
                        public ::testing::WithParamInterface<std::size_t> {};

TEST_P(HugeRequestTest, EndsAsItShould) {
  const HugeCase& c = hugeCases()[GetParam()];
  expectRuns(home(), c.name, c.make(), c.want);
}

INSTANTIATE_TEST_SUITE_P(, HugeRequestTest,
                         ::testing::Range<std::size_t>(0, hugeCases().size()),
                         [](const auto& info) { return hugeCases()[info.param].name; });

TEST_F(HostileRequestTest, NotOneObject) {
  const std::vector<Case> cases = {
      {"nothing", "", onlyRecent},
      {"white space only", " \n\t\r", refused},
      {"two objects", "{} {}", refused},
      {"null", "null", refused},
      {"a text", R"("text")", refused},
      {"a number", "12", refused},
      {"an array of an object", "[{}]", refused},
      {"a trailing comma", R"({"a":1,})", refused},
      {"single quotes", "{'a':1}", refused},
      {"NaN", R"({"limit":NaN})", refused},
      {"Infinity", R"({"limit":Infinity})", refused},
      {"a leading zero", R"({"limit":01})", refused},
      {"a bare point", R"({"limit":1.})", refused},
      {"a comment", "/* c */{}", refused},
      {"a byte-order mark inside", "{\xEF\xBB\xBF}", refused},
  };
  for (const Case& c : cases) expectRuns(home(), c.name, c.input, c.want);
}

// A byte-order mark before the object may be taken or refused, each job as
// it would be without it or with status 2; never anything else.
TEST_F(HostileRequestTest, AByteOrderMarkIsAcceptedOrRefused) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      {"before a valid request", mark + "{" + validFields + "}", accepted},
      {"alone", mark, onlyRecent},
  };
  for (const Case& c : cases) {
    for (const auto& [job, status] : std::vector<std::pair<std::string, int>>{
             {"recent", c.want.recent}, {"threads", c.want.threads},
             {"read", c.want.read}, {"send", c.want.send}}) {
      const ToolRun run = runJob(job, c.input, home());
      EXPECT_TRUE(run.status == status || run.status == 2) << job << ": " << c.name;
      expectEnding(run, job, run.status, c.name);
    }
  }
}

// Either value of a key given twice may count, but the run goes on as with
// one of them: here each would send, read and list.
TEST(HostileSendTest, DuplicateKeysAndHugeRequestsStillSend) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  store.addMessage(store.addChat(person, 45, "iMessage;-;" + person), {.text = "hi", .date = 100});
  store.addMessage(store.addChat(ada, 45, "iMessage;-;" + ada), {.text = "hello", .date = 200});
  testing::MessagesPeer peer(home.path());

  const std::string duplicates =
      R"({"handle":"+15551234567","handle":"ada@example.org","handles":["+15551234567"],)"
      R"("handles":["ada@example.org"],"text":"one","text":"two","limit":1,"limit":"x"})";
  expectRuns(home.path(), "duplicate keys", duplicates,
             {.recent = 0, .threads = 0, .read = 0, .send = 0});
  expectRuns(
      home.path(), "8 MiB in an ignored field",
      R"({"handle":"ada@example.org","text":"three","pad":")" + std::string(8 << 20, 'a') + "\"}",
      {.recent = 0, .threads = 2, .read = 0, .send = 0});

  const auto sends = peer.sends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_TRUE(sends[0].first == "iMessage;-;" + person || sends[0].first == "iMessage;-;" + ada);
  EXPECT_TRUE(sends[0].second == "one" || sends[0].second == "two");
  EXPECT_EQ(sends[1], (std::pair<std::string, std::string>("iMessage;-;" + ada, "three")));
}

}  // namespace
}  // namespace msgbridge
