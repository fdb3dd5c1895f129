#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "store/iso_time.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

// A store timestamp (nanoseconds since 2001) some days before now.
std::int64_t daysAgo(double days) {
  return storeNow() - static_cast<std::int64_t>(days * 86400e9);
}

json person(const std::string& handle, json name, std::int64_t at) {
  return {{"handle", handle}, {"name", name}, {"lastAt", isoTime(at)}};
}

TEST(RecentTest, ListsPeopleWrittenToLatelyNewestFirst) {
  TempDir home;
  testing::writeCards(home.path(), "a.vcf",
                      "BEGIN:VCARD\nVERSION:4.0\nFN:Ada Lovelace\nTEL:+15551234567\nEND:VCARD\n");
  auto store = StoreFixture::inHome(home.path());

  const auto ada = store.addChat("+15551234567");
  const auto adaAgain = store.addChat("+15551234567");
  store.addMessage(ada, {.text = "sent", .date = daysAgo(3), .fromMe = 1});
  const auto adaLatest = daysAgo(1);
  store.addMessage(adaAgain, {.text = "received", .date = adaLatest});

  const auto grace = store.addChat("grace@example.com");
  const auto graceLatest = daysAgo(2);
  store.addMessage(grace, {.text = "sent", .date = graceLatest, .fromMe = 1});

  // Never written to in the window, though written to before it.
  const auto old = store.addChat("+15550001111");
  store.addMessage(old, {.text = "long ago", .date = daysAgo(731), .fromMe = 1});
  store.addMessage(old, {.text = "received", .date = daysAgo(1)});
  // Only received.
  store.addMessage(store.addChat("+15550002222"), {.text = "hi", .date = daysAgo(1)});
  // Not a person, a group, a short code.
  store.addMessage(store.addChat("urn:biz:ada@example.org"),
                   {.text = "order", .date = daysAgo(1), .fromMe = 1});
  store.addMessage(store.addChat("chat123456789", 43), {.text = "all", .date = daysAgo(1), .fromMe = 1});
  store.addMessage(store.addChat("12345"), {.text = "STOP", .date = daysAgo(1), .fromMe = 1});

  const json expected = {{"people",
                          {person("+15551234567", "Ada Lovelace", adaLatest),
                           person("grace@example.com", nullptr, graceLatest)}}};
  for (const char* request : {"", "{}", R"({"askNames":true})", R"({"askNames":"yes"})"}) {
    auto run = runJob("recent", request, home.path());
    ASSERT_EQ(run.status, 0) << request;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(json::parse(run.out), expected) << request;
  }
}

// Stores with Messages' indexes are searched chat by chat, the others and
// those with an is_from_me above 1 over the whole window: the reply is one.
TEST(RecentTest, EveryWayGivesTheSameReply) {
  const std::string indexes = std::string(testing::storeSchema) + std::string(testing::fromMeIndex);
  struct Case {
    const char* name;
    std::string schema;
    const char* odd;  // is_from_me of a message nobody is listed by
  };
  const Case cases[] = {
      {"no index of is_from_me", std::string(testing::storeSchema), "0"},
      {"Messages' indexes", indexes, "0.5"},
      {"Messages' indexes, a text in is_from_me", indexes, "'yes'"},
      {"Messages' indexes, a 2 in is_from_me", indexes, "2"},
  };
  for (const Case& c : cases) {
    TempDir home;
    auto store = StoreFixture::inHome(home.path(), c.schema);
    const auto ada = store.addChat("+15551234567");
    const auto adaSms = store.addChat("+15551234567", 45, "SMS;-;+15551234567");
    store.addMessage(ada, {.text = "sent", .date = daysAgo(3), .fromMe = 1});
    const auto adaLatest = daysAgo(1);
    const auto gone = store.addMessage(adaSms, {.text = "gone", .date = daysAgo(0.5)});
    store.exec("DELETE FROM message WHERE ROWID = " + std::to_string(gone));
    store.addMessage(adaSms, {.text = "received", .date = adaLatest});
    const auto grace = store.addChat("grace@example.com");
    store.addMessage(grace, {.text = "received", .date = daysAgo(0.2)});
    const auto odd = store.addMessage(grace, {.text = "odd", .date = daysAgo(0.3)});
    store.exec("UPDATE message SET is_from_me = " + std::string(c.odd) +
               " WHERE ROWID = " + std::to_string(odd));
    const auto bob = store.addChat("bob@example.com");
    const auto bobLatest = daysAgo(2);
    store.addMessage(bob, {.text = "sent", .date = bobLatest, .fromMe = 1});

    auto run = runJob("recent", "{}", home.path());
    ASSERT_EQ(run.status, 0) << c.name;
    const json expected = {{"people",
                            {person("+15551234567", nullptr, adaLatest),
                             person("bob@example.com", nullptr, bobLatest)}}};
    EXPECT_EQ(json::parse(run.out), expected) << c.name;
  }
}

TEST(RecentTest, LimitRule) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  for (int i = 0; i < 65; ++i) {
    store.addMessage(store.addChat("+1555000" + std::to_string(1000 + i)),
                     {.text = "x", .date = daysAgo(1 + i / 100.0), .fromMe = 1});
  }
  const std::pair<const char*, std::size_t> cases[] = {
      {"{}", 30},           {R"({"limit":0})", 1},   {R"({"limit":-5})", 1},
      {R"({"limit":2})", 2}, {R"({"limit":60})", 60}, {R"({"limit":1000})", 60},
      {R"({"limit":"5"})", 30}, {R"({"limit":true})", 30},
  };
  for (const auto& [request, count] : cases) {
    auto run = runJob("recent", request, home.path());
    ASSERT_EQ(run.status, 0) << request;
    const json people = json::parse(run.out)["people"];
    ASSERT_EQ(people.size(), count) << request;
    EXPECT_EQ(people[0]["handle"], "+15550001000") << "newest first";
  }
}

// Asking for names on a machine without a contacts folder neither hangs nor
// creates one.
TEST(RecentTest, AskingForNamesWithoutContactsGivesNulls) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  store.addMessage(store.addChat("ada@example.org"), {.text = "x", .date = daysAgo(1), .fromMe = 1});
  auto run = runJob("recent", R"({"askNames":true})", home.path());
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(json::parse(run.out)["people"][0]["name"], nullptr);
  EXPECT_FALSE(std::filesystem::exists(home / ".local"));
}

TEST(RecentTest, NobodyWrittenToIsAnEmptyListAndFailuresEndTheRun) {
  TempDir home;
  EXPECT_EQ(runJob("recent", "{}", home.path()).status, 5);
  EXPECT_EQ(runJob("recent", "[]", home.path()).status, 2);
  StoreFixture::inHome(home.path());
  auto run = runJob("recent", "", home.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, R"({"people":[]})");
}

}  // namespace
}  // namespace msgbridge
