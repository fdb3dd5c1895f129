// The request schemas against the tool itself: every request a schema takes,
// the tool takes; every request the tool refuses for its shape, the schema
// refuses. The tool may take more (keys it does not know, an optional field
// of another type, characters a pattern cannot count), as the schemas'
// descriptions say. One thing the schemas take the tool refuses: a "page"
// text that is no cursor it made for the conversation. Its cursors are
// opaque texts with a check over their numbers and the conversation, so
// which texts are cursors only the tool can tell, and the read schema takes
// any text there (its description says so). A request is taken when the
// tool does not end with status 2; the store is there and usable, so no
// other status hides it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/repeated.h"
#include "support/run_tool.h"
#include "support/schema_verdicts.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::repeated;

// bySchemaOnly: a "page" text that is no cursor of the tool's, and nothing else.
enum class Taken { byBoth, byToolOnly, bySchemaOnly, byNeither };

struct RequestCase {
  std::string job;
  json request;
  Taken taken;
};

json handles(std::vector<std::string> list) { return {{"handles", list}}; }
json send(const std::string& text) { return {{"handle", "+15551234567"}, {"text", text}}; }
json with(json request, const json& more) {
  request.update(more);
  return request;
}

// Cursors as replies of the tool gave them, for the latest page of a
// conversation of the empty store.
struct Cursors {
  std::string own;    // for +15551234567
  std::string other;  // for grace@example.com
};

json page(const json& text) { return {{"handle", "+15551234567"}, {"page", text}}; }

// The cursor with one digit in its numbers changed.
std::string edited(std::string cursor) {
  char& digit = cursor.at(cursor.size() / 2);
  digit = digit == '0' ? '1' : '0';
  return cursor;
}

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<RequestCase> cases(const Cursors& cursor) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  const std::string accented = "e\u0301";                                   // one character
  // clang-format off
  return {
      {"check", json::object(), Taken::byBoth},
      {"check", {{"limit", 5}}, Taken::byToolOnly},  // check reads no input at all
      {"check", json::array(), Taken::byToolOnly},

      {"recent", json::object(), Taken::byBoth},
      {"recent", {{"askNames", true}, {"limit", 1}}, Taken::byBoth},
      {"recent", {{"limit", 60}}, Taken::byBoth},
      {"recent", {{"limit", 12.0}}, Taken::byBoth},  // an integer to the schema; the default to the tool
      {"recent", {{"limit", 0}}, Taken::byToolOnly},  // clamped
      {"recent", {{"limit", 61}}, Taken::byToolOnly},
      {"recent", {{"limit", "5"}}, Taken::byToolOnly},  // an optional field of another type
      {"recent", {{"askNames", "yes"}}, Taken::byToolOnly},
      {"recent", {{"handles", json::array()}}, Taken::byToolOnly},  // a key it does not know
      {"recent", json::array(), Taken::byNeither},

      {"threads", handles({"+15551234567"}), Taken::byBoth},
      {"threads", handles({"grace@example.com", "+1 (555) 123-4567", "jörg@example.de"}), Taken::byBoth},
      {"threads", handles(std::vector<std::string>(60, "5551234567")), Taken::byBoth},
      {"threads", handles({"@"}), Taken::byBoth},
      {"threads", handles({repeated("a", 250) + "@b.c"}), Taken::byBoth},  // 254 characters
      {"threads", with(handles({"+15551234567", "@"}), {{"limit", 2}}), Taken::byToolOnly},
      {"threads", handles({"١٢٣٤٥٦٧"}), Taken::byToolOnly},  // digits of another script
      {"threads", handles({"x@y\n"}), Taken::byToolOnly},
      {"threads", handles({"a@" + repeated(accented, 250)}), Taken::byToolOnly},  // 252 characters
      {"threads", json::object(), Taken::byNeither},
      {"threads", handles({}), Taken::byNeither},
      {"threads", handles(std::vector<std::string>(61, "5551234567")), Taken::byNeither},
      {"threads", {{"handles", "+15551234567"}}, Taken::byNeither},
      {"threads", {{"handles", {15551234567}}}, Taken::byNeither},
      {"threads", {{"handles", {"+15551234567", nullptr}}}, Taken::byNeither},
      {"threads", handles({""}), Taken::byNeither},
      {"threads", handles({"555123"}), Taken::byNeither},  // six digits
      {"threads", handles({"555.123.4567"}), Taken::byNeither},
      {"threads", handles({"12345678\n"}), Taken::byNeither},
      {"threads", handles({"urn:biz:x@y"}), Taken::byNeither},
      {"threads", handles({"a@\u0301b"}), Taken::byNeither},  // the "@" carries a mark: no "@"
      {"threads", handles({repeated("a", 251) + "@b.c"}), Taken::byNeither},  // 255 characters

      {"read", {{"handle", "+15551234567"}}, Taken::byBoth},
      {"read", {{"handle", "grace@example.com"}, {"limit", 40}}, Taken::byBoth},
      {"read", {{"handle", "+15551234567"}, {"limit", 41}}, Taken::byToolOnly},
      {"read", {{"handle", "+15551234567"}, {"limit", nullptr}}, Taken::byToolOnly},
      {"read", json::object(), Taken::byNeither},
      {"read", {{"handle", nullptr}}, Taken::byNeither},
      {"read", {{"handle", {"+15551234567"}}}, Taken::byNeither},
      {"read", handles({"+15551234567"}), Taken::byNeither},
      {"read", page(""), Taken::byBoth},
      {"read", with(page(cursor.own), {{"limit", 1}}), Taken::byBoth},
      {"read", with(page(""), {{"files", true}}), Taken::byBoth},
      {"read", {{"handle", "+15551234567"}, {"files", false}}, Taken::byBoth},
      {"read", {{"handle", "+15551234567"}, {"files", "yes"}}, Taken::byToolOnly},  // taken for false
      {"read", {{"handle", "+15551234567"}, {"files", 1}}, Taken::byToolOnly},
      {"read", with(page(""), {{"files", nullptr}}), Taken::byToolOnly},
      {"read", page(nullptr), Taken::byNeither},
      {"read", page(0), Taken::byNeither},
      {"read", page(false), Taken::byNeither},
      {"read", page(json::array({cursor.own})), Taken::byNeither},
      {"read", page(json::object()), Taken::byNeither},
      {"read", {{"page", ""}}, Taken::byNeither},
      {"read", {{"handle", "555"}, {"page", ""}}, Taken::byNeither},
      {"read", page("latest"), Taken::bySchemaOnly},
      {"read", page("0"), Taken::bySchemaOnly},
      {"read", page(" "), Taken::bySchemaOnly},
      {"read", page(cursor.own.substr(0, cursor.own.size() - 2)), Taken::bySchemaOnly},  // cut short
      {"read", page(cursor.own + "00"), Taken::bySchemaOnly},  // lengthened
      {"read", page(edited(cursor.own)), Taken::bySchemaOnly},
      {"read", page(upperCase(cursor.own)), Taken::bySchemaOnly},
      {"read", page(" " + cursor.own), Taken::bySchemaOnly},
      {"read", page(cursor.other), Taken::bySchemaOnly},  // made for another conversation

      // No chat with the handle: a taken send ends with status 8, sending nothing.
      {"send", send("hi"), Taken::byBoth},
      {"send", send("  On my way\n"), Taken::byBoth},
      {"send", send("\u00A0\u3000x"), Taken::byBoth},
      {"send", send(repeated("a", 2000)), Taken::byBoth},
      {"send", send(" " + repeated("a", 2000) + "\n"), Taken::byToolOnly},  // 2000 once trimmed
      {"send", send(repeated(family, 2000)), Taken::byToolOnly},
      {"send", with(send("hi"), {{"extra", 1}}), Taken::byToolOnly},
      {"send", send(repeated("a", 2001)), Taken::byNeither},
      {"send", send(repeated(family, 2001)), Taken::byNeither},
      {"send", send(""), Taken::byNeither},
      {"send", send(" \t\r\n\u0085\u2028\u3000"), Taken::byNeither},
      {"send", {{"handle", "+15551234567"}, {"text", 12}}, Taken::byNeither},
      {"send", {{"handle", "+15551234567"}}, Taken::byNeither},
      {"send", {{"text", "hi"}}, Taken::byNeither},
      {"send", {{"handle", "555"}, {"text", "hi"}}, Taken::byNeither},
      {"send", json::array(), Taken::byNeither},
  };
  // clang-format on
}

TEST(RequestSchemasTest, TakeOnlyWhatTheToolTakesAndRefuseWhatItRefuses) {
  testing::TempDir home;
  testing::StoreFixture::inHome(home.path());
  auto newer = [&home](const std::string& handle) {
    const json asked = {{"handle", handle}, {"page", ""}};
    const testing::ToolRun run = testing::runJob("read", asked.dump(), home.path());
    const json reply = json::parse(run.out, nullptr, false);
    EXPECT_EQ(run.status, 0);
    return reply.is_object() && reply.contains("newer") && reply["newer"].is_string()
               ? reply["newer"].get<std::string>()
               : std::string();
  };
  const Cursors cursors{newer("+15551234567"), newer("grace@example.com")};
  ASSERT_FALSE(cursors.own.empty());
  ASSERT_FALSE(cursors.other.empty());
  const std::vector<RequestCase> table = cases(cursors);
  std::vector<testing::SchemaCase> instances;
  for (const RequestCase& c : table) instances.push_back({c.job + ".request", c.request});
  const std::vector<std::string> verdicts = testing::schemaVerdicts(instances);

  for (std::size_t i = 0; i < table.size(); ++i) {
    const RequestCase& c = table[i];
    const std::string request = c.request.dump();
    const int status = testing::runJob(c.job, request, home.path()).status;
    const bool byTool = status != 2;
    const bool bySchema = verdicts[i] == "valid";
    SCOPED_TRACE(c.job + " " + request.substr(0, 120) + ": " + verdicts[i] + ", status " +
                 std::to_string(status));
    EXPECT_EQ(bySchema, c.taken == Taken::byBoth || c.taken == Taken::bySchemaOnly);
    EXPECT_EQ(byTool, c.taken == Taken::byBoth || c.taken == Taken::byToolOnly);
    if (byTool) {
      EXPECT_EQ(status, c.job == "send" ? 8 : 0);
    }
  }
}

}  // namespace
}  // namespace msgbridge
