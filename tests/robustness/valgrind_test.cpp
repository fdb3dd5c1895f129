// One run of each job under valgrind's memory checker: no invalid read or
// write, no use of an undefined value, no definite leak. Built only where
// valgrind is found, against the plain (unsanitized) executable.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/archive_builder.h"
#include "support/files.h"
#include "support/messages_peer.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::StoreFixture;
using testing::TempDir;

const std::string person = "+15551234567";

// Store time (nanoseconds since 2001) a day ago, plus some seconds: inside
// recent's window.
std::int64_t lately(std::int64_t seconds) {
  return storeNow() + (seconds - 86400) * std::int64_t{1000000000};
}

// A home with a conversation of plain, archived and attachment messages, a
// contacts folder that names the person, and a peer playing Messages.
class ValgrindTest : public ::testing::Test {
 protected:
  ValgrindTest() {
    auto store = StoreFixture::inHome(home_.path());
    const auto chat = store.addChat(person, 45, "iMessage;-;" + person);
    store.addMessage(chat, {.text = "Are we still on?", .date = lately(0)});
    store.addMessage(chat, {.body = testing::archivedText("from the archive \U0001F600"),
                            .date = lately(1), .fromMe = 1});
    store.addMessage(chat, {.text = "\uFFFC", .date = lately(2), .attachment = 1});
    store.addMessage(chat, {.body = std::vector<std::uint8_t>{1, 2, 3}, .date = lately(3)});
    testing::writeCards(home_.path(), "people.vcf",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nTEL:(555) 123-4567\r\n"
                        "EMAIL:ada@example.org\r\nEND:VCARD\r\n");
  }

  // The job under valgrind: its status, and valgrind says nothing.
  json run(const std::string& job, const std::string& request, int status = 0) {
    testing::RunOptions options;
    options.prefix = {MSGBRIDGE_VALGRIND, "--quiet", "--error-exitcode=1", "--leak-check=full",
                      "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite"};
    const auto result = testing::runJob(job, request, home_.path(), options);
    EXPECT_EQ(result.status, status) << job;
    EXPECT_EQ(result.err, "") << job;
    return status == 0 ? json::parse(result.out, nullptr, false) : json();
  }

 private:
  TempDir home_;

 protected:
  testing::MessagesPeer peer_{home_.path()};
};

TEST_F(ValgrindTest, Check) {
  EXPECT_EQ(run("check", ""), (json{{"access", "ready"}, {"sending", "ready"}}));
}

TEST_F(ValgrindTest, Recent) {
  const json reply = run("recent", R"({"askNames":true})");
  ASSERT_EQ(reply.value("people", json()).size(), 1u) << reply;
  EXPECT_EQ(reply["people"][0]["name"], "Ada Lovelace");
}

TEST_F(ValgrindTest, Threads) {
  const json reply = run("threads", R"({"handles":["+15551234567","ada@example.org"]})");
  ASSERT_EQ(reply.value("threads", json()).size(), 2u) << reply;
  EXPECT_EQ(reply["threads"][0]["name"], "Ada Lovelace");
  EXPECT_EQ(reply["threads"][1]["name"], "Ada Lovelace");
}

TEST_F(ValgrindTest, Read) {
  const json reply = run("read", R"({"handle":"+15551234567"})");
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_EQ(reply["messages"].size(), 3u);
  EXPECT_EQ(reply["unreadable"], 1);
}

TEST_F(ValgrindTest, Send) {
  EXPECT_EQ(run("send", R"({"handle":"+15551234567","text":"  See you at six\n"})"),
            (json{{"sent", true}, {"confirmed", true}}));
}

TEST_F(ValgrindTest, Failures) {
  run("read", R"({"handle":"12345"})", 2);
  run("send", R"({"handle":"ada@example.org","text":"hi"})", 8);
  run("recent", "[", 2);
}

}  // namespace
}  // namespace msgbridge
