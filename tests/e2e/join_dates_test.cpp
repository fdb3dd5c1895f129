#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

// Stores that carry Messages' trigger are read through the join table's
// index, in join-date order; the others, and those whose join dates are seen
// to stray from the message dates, by message date. A message whose join
// date strays where the walk never reaches it tells the two apart.
TEST(JoinDatesTest, TheStoreDecidesWhichDatesOrderTheConversation) {
  struct Case {
    const char* name;
    bool trigger;
    bool newestStrays;              // the newest join row's message is dated otherwise
    std::vector<std::string> read;  // message texts, oldest first
    std::string latest;             // threads' latest message
  };
  const Case cases[] = {
      {"no trigger: message dates", false, false, {"m5", "late"}, "late"},
      {"trigger: join dates", true, false, {"m4", "m5"}, "m5"},
      {"trigger, a walked row strays: message dates", true, true, {"m5", "late"}, "late"},
  };
  for (const Case& c : cases) {
    TempDir home;
    auto store = StoreFixture::inHome(
        home.path(), std::string(testing::storeSchema) +
                         (c.trigger ? std::string(testing::joinDateTrigger) : std::string()));
    const auto chat = store.addChat("+15551234567");
    std::map<std::int64_t, std::string> texts;
    for (int i = 1; i <= 5; ++i) {
      const std::int64_t date = i == 5 && c.newestStrays ? 450 : 100 * i;
      const std::string text = "m" + std::to_string(i);
      texts[store.addMessage(chat, {.text = text, .date = date})] = text;
    }
    // Newest by its own date, oldest by its join row's.
    const auto late = store.addMessage(chat, {.text = "late", .date = 1000});
    texts[late] = "late";
    store.exec("UPDATE chat_message_join SET message_date = 50 WHERE message_id = " +
               std::to_string(late));
    if (c.newestStrays) {
      store.exec("UPDATE chat_message_join SET message_date = 500 WHERE message_id = " +
                 std::to_string(late - 1));
    }

    const auto read = runJob("read", R"({"handle":"+15551234567","limit":2})", home.path());
    ASSERT_EQ(read.status, 0) << c.name;
    const json answer = json::parse(read.out);
    std::vector<std::string> listed;
    for (const auto& message : answer["messages"]) listed.push_back(message["text"]);
    EXPECT_EQ(listed, c.read) << c.name;

    const auto threads = runJob("threads", R"({"handles":["+15551234567"]})", home.path());
    ASSERT_EQ(threads.status, 0) << c.name;
    EXPECT_EQ(texts[json::parse(threads.out)["threads"][0]["lastId"]], c.latest) << c.name;
  }
}

}  // namespace
}  // namespace msgbridge
