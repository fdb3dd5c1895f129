#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "support/files.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/store_states.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

json summary(const std::string& handle, json name, json at, json fromMe, json id) {
  return {{"handle", handle}, {"name", name}, {"lastAt", at}, {"lastFromMe", fromMe},
          {"lastId", id}};
}

TEST(ThreadsTest, SummarisesEachHandleInRequestOrder) {
  TempDir home;
  testing::writeCards(
      home.path(), "people.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nTEL:+1 (555) 123-4567\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grace Hopper\r\nEMAIL:Grace@Example.com\r\n"
      "END:VCARD\r\n");
  auto store = StoreFixture::inHome(home.path());
  const auto ada = store.addChat("+15551234567");
  const auto adaAgain = store.addChat("+15551234567");
  const auto adaGroup = store.addChat("+15551234567", 43);
  const auto grace = store.addChat("grace@example.com");
  const auto odd = store.addChat("+15559876543");
  const auto blank = store.addChat("+15550001111");

  store.addMessage(ada, {.text = "older", .date = 100, .fromMe = 0});
  const auto adaLatest = store.addMessage(adaAgain, {.text = "mine", .date = 200, .fromMe = 1});
  store.addMessage(ada, {.text = "Loved mine", .date = 300, .associatedType = 2000});
  store.addMessage(ada, {.text = "left", .date = 301, .itemType = 3});
  store.addMessage(adaGroup, {.text = "group", .date = 302});
  const auto graceLatest = store.addMessage(grace, {.text = "hi", .date = 86400, .fromMe = 0});
  const auto oddLatest = store.addMessage(odd, {.text = "?", .date = 5, .fromMe = 2});
  const auto nullFrom = store.addMessage(blank, {.text = "?", .date = 6});
  store.exec("UPDATE message SET is_from_me = NULL WHERE ROWID = " + std::to_string(nullFrom));

  auto run = runJob("threads",
                    R"({"handles":["grace@example.com","+15551234567","+15559876543",)"
                    R"("+15550001111","nobody@example.com","+15551234567"],"other":1})",
                    home.path());
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const json expected = {
      {"threads",
       {
           summary("grace@example.com", "Grace Hopper", "2001-01-02T00:00:00Z", false, graceLatest),
           summary("+15551234567", "Ada Lovelace", "2001-01-01T00:03:20Z", true, adaLatest),
           summary("+15559876543", nullptr, "2001-01-01T00:00:05Z", false, oddLatest),
           summary("+15550001111", nullptr, "2001-01-01T00:00:06Z", nullptr, nullFrom),
           summary("nobody@example.com", nullptr, nullptr, nullptr, nullptr),
           summary("+15551234567", "Ada Lovelace", "2001-01-01T00:03:20Z", true, adaLatest),
       }},
  };
  EXPECT_EQ(json::parse(run.out), expected);
}

// A message scheduled to go out later is never the latest; once its time
// has passed it is.
TEST(ThreadsTest, AMessageStillToGoOutIsNeverTheLatest) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto ada = store.addChat("+15551234567");
  const auto grace = store.addChat("grace@example.com");
  const auto said = store.addMessage(ada, {.text = "hi", .date = 100});
  store.addMessage(ada, {.text = "later", .date = storeNow() + 3600000000000,
                         .fromMe = 1, .scheduleType = 2});
  const auto gone = store.addMessage(grace, {.text = "sent", .date = 200, .fromMe = 1,
                                             .scheduleType = 2});
  auto run = runJob("threads", R"({"handles":["+15551234567","grace@example.com"]})", home.path());
  ASSERT_EQ(run.status, 0);
  const json expected = {
      {"threads",
       {summary("+15551234567", nullptr, "2001-01-01T00:01:40Z", false, said),
        summary("grace@example.com", nullptr, "2001-01-01T00:03:20Z", true, gone)}}};
  EXPECT_EQ(json::parse(run.out), expected);
}

// A number written as people write it finds its conversation, and the reply
// names it as the request gave it.
TEST(ThreadsTest, ANumberAsPeopleWriteItFindsItsConversation) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto said = store.addMessage(store.addChat("+15551234567"), {.text = "hi", .date = 100});
  auto run = runJob("threads", R"({"handles":["+1 (555) 123-4567","(555) 123-4567"]})",
                    home.path());
  ASSERT_EQ(run.status, 0);
  const json expected = {
      {"threads",
       {summary("+1 (555) 123-4567", nullptr, "2001-01-01T00:01:40Z", false, said),
        summary("(555) 123-4567", nullptr, nullptr, nullptr, nullptr)}}};
  EXPECT_EQ(json::parse(run.out), expected);
}

TEST(ThreadsTest, WithoutContactsAccessEveryNameIsNull) {
  TempDir home;  // no contacts folder: access never decided, and threads never asks
  StoreFixture::inHome(home.path());
  auto run = runJob("threads", R"({"handles":["ada@example.org"]})", home.path());
  EXPECT_EQ(run.out, json({{"threads", {summary("ada@example.org", nullptr, nullptr, nullptr,
                                                nullptr)}}}).dump());
  EXPECT_FALSE(std::filesystem::exists(home / ".local"));
}

TEST(ThreadsTest, TakesOneToSixtyHandles) {
  TempDir home;
  StoreFixture::inHome(home.path());
  json sixty = json::array();
  for (int i = 0; i < 60; ++i) sixty.push_back("+1555000" + std::to_string(1000 + i));
  auto run = runJob("threads", json({{"handles", sixty}}).dump(), home.path());
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(json::parse(run.out)["threads"].size(), 60u);

  sixty.push_back("+15550009999");
  EXPECT_EQ(runJob("threads", json({{"handles", sixty}}).dump(), home.path()).status, 2);
}

// The input is read first, then the store opened, then the handles checked.
TEST(ThreadsTest, FailuresInTheirOrder) {
  using namespace testing;
  const FailureCase cases[] = {
      {noStore, "nope", 2},
      {noStore, "{}", 5},
      {unreadableStore, "{}", 4},
      {unfamiliarStore, R"({"handles":["+15551234567"]})", 6},
      {readyStore, "{}", 2},
      {readyStore, R"({"handles":[]})", 2},
      {readyStore, R"({"handles":"+15551234567"})", 2},
      {readyStore, R"({"handles":["+15551234567",5]})", 2},
      {readyStore, R"({"handles":["+15551234567",null]})", 2},
      {readyStore, R"({"handles":["+15551234567","555-123"]})", 2},
      {readyStore, R"({"handle":"+15551234567"})", 2},
  };
  expectFailures("threads", cases);
}

}  // namespace
}  // namespace msgbridge
