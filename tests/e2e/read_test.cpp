#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "store/iso_time.h"
#include "store/layout.h"
#include "support/archive_builder.h"
#include "support/repeated.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/store_states.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::archivedText;
using testing::runJob;
using testing::StoreFixture;
using testing::TempDir;

constexpr const char* ada = "+15551234567";

json reply(const testing::ToolRun& run) {
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");
  return json::parse(run.out);
}

// The ids the reply lists, in its order.
std::vector<std::int64_t> ids(const json& answer) {
  std::vector<std::int64_t> listed;
  for (const auto& message : answer["messages"]) listed.push_back(message["id"]);
  return listed;
}

TEST(ReadTest, KeepsTheLatestMessagesOldestFirst) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto chat = store.addChat(ada);
  std::vector<std::int64_t> all;
  for (int i = 1; i <= 45; ++i) {
    all.push_back(store.addMessage(chat, {.text = "m" + std::to_string(i), .date = 1000 + i}));
  }
  auto latest = [&](std::size_t n) { return std::vector<std::int64_t>(all.end() - n, all.end()); };

  const std::pair<std::string, std::size_t> cases[] = {
      {R"({"handle":"+15551234567"})", 12},
      {R"({"handle":"+15551234567","limit":0})", 1},
      {R"({"handle":"+15551234567","limit":-5})", 1},
      {R"({"handle":"+15551234567","limit":1})", 1},
      {R"({"handle":"+15551234567","limit":2})", 2},
      {R"({"handle":"+15551234567","limit":40})", 40},
      {R"({"handle":"+15551234567","limit":41})", 40},
      {R"({"handle":"+15551234567","limit":18446744073709551615})", 12},
      {R"({"handle":"+15551234567","limit":"5"})", 12},
      {R"({"handle":"+15551234567","limit":2.5})", 12},
      {R"({"handle":"+15551234567","limit":null,"handles":["x"]})", 12},
  };
  for (const auto& [request, count] : cases) {
    EXPECT_EQ(ids(reply(runJob("read", request, home.path()))), latest(count)) << request;
  }
}

TEST(ReadTest, ShowsWhatCanBeShownAndCountsWhatCannotBeRead) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto chat = store.addChat(ada);
  const auto twin = store.addChat(ada);  // a second one-to-one chat with the same person
  const auto group = store.addChat(ada, 43);
  const auto other = store.addChat("+15550000000");

  // A text of 5000 characters, each a family emoji of several code points.
  const std::string emoji = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string family = testing::repeated(emoji, 5000);
  const std::string cut = testing::repeated(emoji, 4000);

  const auto plain = store.addMessage(chat, {.text = "  hello\n", .date = 100, .fromMe = 1});
  const auto archived = store.addMessage(twin, {.body = archivedText("from the archive"),
                                                .date = 200000000000000000});
  const auto photo = store.addMessage(chat, {.text = "\uFFFC", .date = 300, .attachment = 1});
  store.addMessage(chat, {.text = "\uFFFC", .date = 301});                   // nothing to show
  store.addMessage(chat, {.date = 302, .attachment = 1});                    // unreadable
  store.addMessage(chat, {.text = "", .body = std::vector<std::uint8_t>{1, 2, 3}, .date = 303});
  store.addMessage(chat, {.text = "Loved hello", .date = 304, .associatedType = 2000});
  store.addMessage(chat, {.text = "renamed", .date = 305, .itemType = 2});
  store.addMessage(group, {.text = "group talk", .date = 306});
  store.addMessage(other, {.text = "someone else", .date = 307});
  const auto odd = store.addMessage(chat, {.text = family, .date = 308, .fromMe = 2});
  const auto textDate = store.addMessage(chat, {.text = "bad date", .date = 309});
  store.exec("UPDATE message SET date = 'soon' WHERE ROWID = " + std::to_string(textDate));

  const json expected = {
      {"messages",
       {
           {{"id", plain}, {"fromMe", true}, {"sentAt", "2001-01-01T00:01:40Z"},
            {"text", "hello"}, {"attachment", false}},
           {{"id", photo}, {"fromMe", false}, {"sentAt", "2001-01-01T00:05:00Z"},
            {"text", ""}, {"attachment", true}},
           {{"id", odd}, {"fromMe", false}, {"sentAt", "2001-01-01T00:05:08Z"},
            {"text", cut}, {"attachment", false}},
           {{"id", archived}, {"fromMe", false}, {"sentAt", "2007-05-04T19:33:20Z"},
            {"text", "from the archive"}, {"attachment", false}},
       }},
      {"unreadable", 2},
  };
  EXPECT_EQ(reply(runJob("read", R"({"handle":"+15551234567","limit":40})", home.path())),
            expected);
}

// What Messages shows of a conversation, whichever way the store is read:
// a message joined to both of the person's chats once, taking one place of
// the limit; a message scheduled to go out later not at all, and one whose
// time has passed as sent.
TEST(ReadTest, ListsEachMessageOnceAndNothingStillToGoOut) {
  for (const bool walked : {false, true}) {
    SCOPED_TRACE(walked ? "walked by chat" : "one statement");
    TempDir home;
    auto store = StoreFixture::inHome(
        home.path(), std::string(testing::storeSchema) +
                         (walked ? std::string(testing::joinDateTrigger) : std::string()));
    const auto chat = store.addChat(ada);
    const auto twin = store.addChat(ada);
    const auto first = store.addMessage(chat, {.text = "first", .date = 100});
    const auto both = store.addMessage(chat, {.text = "in both chats", .date = 200});
    store.link(twin, both, 200);
    const auto gone =
        store.addMessage(twin, {.text = "sent later", .date = 300, .fromMe = 1, .scheduleType = 2});
    store.addMessage(chat, {.text = "still to go out",
                            .date = storeNow() + 3600 * std::int64_t{1000000000},
                            .fromMe = 1,
                            .scheduleType = 2});
    const json all = reply(runJob("read", R"({"handle":"+15551234567"})", home.path()));
    EXPECT_EQ(ids(all), (std::vector<std::int64_t>{first, both, gone}));
    const json two = reply(runJob("read", R"({"handle":"+15551234567","limit":2})", home.path()));
    EXPECT_EQ(ids(two), (std::vector<std::int64_t>{both, gone}));
  }
}

// A number written as people write it finds the conversation Messages keeps
// under the number without its punctuation.
TEST(ReadTest, ANumberAsPeopleWriteItFindsItsConversation) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto said = store.addMessage(store.addChat(ada), {.text = "hi", .date = 100});
  for (const char* request : {R"({"handle":"+1 (555) 123-4567"})", R"({"handle":"+1-555-123-4567"})"}) {
    EXPECT_EQ(ids(reply(runJob("read", request, home.path()))), std::vector<std::int64_t>{said})
        << request;
  }
}

// A host's loop through the real tool: the latest page, then back with
// "older" until it is null, each message once; then catching up with
// "newer" on what was recorded meanwhile, old-dated or not. Cursors come
// back as the reply gave them, and a request without "page" is answered
// as ever.
TEST(ReadTest, PagesBackAndCatchesUp) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto chat = store.addChat(ada);
  std::vector<std::int64_t> all;
  for (int i = 1; i <= 9; ++i) {
    // Two messages of each date: a page may end between them.
    all.push_back(store.addMessage(chat, {.text = "m" + std::to_string(i), .date = 1000 + i / 2}));
  }
  auto paged = [&home](const json& cursor) {
    const json asked = {{"handle", ada}, {"limit", 4}, {"page", cursor}};
    return reply(runJob("read", asked.dump(), home.path()));
  };
  const json latest = paged("");
  EXPECT_EQ(ids(latest), std::vector<std::int64_t>(all.end() - 4, all.end()));
  EXPECT_EQ(latest["more"], true);
  std::vector<std::int64_t> visited = ids(latest);
  json page = latest;
  while (!page["older"].is_null()) {
    page = paged(page["older"]);
    EXPECT_TRUE(page["older"].is_null() || page["more"] == true);
    const std::vector<std::int64_t> back = ids(page);
    visited.insert(visited.begin(), back.begin(), back.end());
  }
  EXPECT_EQ(visited, all);

  const auto lateSynced = store.addMessage(chat, {.text = "old, synced late", .date = 500});
  const auto fresh = store.addMessage(chat, {.text = "fresh", .date = 2000});
  const json caughtUp = paged(latest["newer"]);
  EXPECT_EQ(ids(caughtUp), (std::vector<std::int64_t>{lateSynced, fresh}));
  EXPECT_TRUE(caughtUp["older"].is_null());
  EXPECT_EQ(caughtUp["more"], false);
  EXPECT_EQ(ids(paged(caughtUp["newer"])), std::vector<std::int64_t>{});

  const json plain = reply(runJob("read", R"({"handle":"+15551234567","limit":2})", home.path()));
  EXPECT_EQ(plain.size(), 2u);
  EXPECT_EQ(ids(plain), (std::vector<std::int64_t>{all.back(), fresh}));
}

// "files": true describes each listed message's files, on every kind of
// page, with a path only inside the home's Messages folder; any other value
// leaves the reply as it was.
TEST(ReadTest, FilesDescribeEachListedMessagesAttachments) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto chat = store.addChat(ada);
  const auto photo = store.addMessage(chat, {.text = "\uFFFC", .date = 100});
  store.addAttachment(photo, {});
  store.addAttachment(photo, {.filename = "/tmp/elsewhere.pdf",
                              .uti = "com.adobe.pdf",
                              .mimeType = std::nullopt,
                              .transferState = 3,
                              .transferName = std::nullopt,
                              .totalBytes = std::nullopt});
  store.addAttachment(photo, {.hideAttachment = 1});
  const auto plain = store.addMessage(chat, {.text = "no files", .date = 200});
  const std::filesystem::path kept = home / "Library/Messages/Attachments/ab/11/IMG_0001.heic";
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(kept) << "picture";

  const json heic = {{"name", "IMG_0001.heic"}, {"type", "image/heic"}, {"bytes", 1843200},
                     {"path", kept.string()},   {"onDisk", true},       {"state", "ready"}};
  const json pdf = {{"name", "elsewhere.pdf"}, {"type", "application/pdf"}, {"bytes", nullptr},
                    {"path", nullptr},         {"onDisk", false},           {"state", "pending"}};
  for (const char* request : {R"({"handle":"+15551234567","files":true})",
                              R"({"handle":"+15551234567","files":true,"page":""})"}) {
    const json answer = reply(runJob("read", request, home.path()));
    ASSERT_EQ(ids(answer), (std::vector<std::int64_t>{photo, plain})) << request;
    EXPECT_EQ(answer["messages"][0]["files"], json::array({heic, pdf})) << request;
    EXPECT_EQ(answer["messages"][1]["files"], json::array()) << request;
  }
  for (const char* request :
       {R"({"handle":"+15551234567","files":false})", R"({"handle":"+15551234567","files":"true"})",
        R"({"handle":"+15551234567","files":1})"}) {
    EXPECT_EQ(runJob("read", request, home.path()).out,
              runJob("read", R"({"handle":"+15551234567"})", home.path()).out)
        << request;
  }
}

// A host keeps one cursor for a number as it writes it, through the
// conversation's first message (which Messages keeps under the number
// without punctuation), a photo whose file is joined after its message, and
// the conversation's deletion: every catch-up reads, and the photo comes
// once it is whole, with its file.
TEST(ReadTest, AKeptCursorOutlivesTheConversationAndWaitsForAPhotosFile) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const std::string number = "+1 (555) 123-4567";
  auto catchUp = [&](const json& cursor) {
    const json asked = {{"handle", number}, {"page", cursor}, {"files", true}};
    return reply(runJob("read", asked.dump(), home.path()));
  };
  json page = catchUp("");
  EXPECT_EQ(ids(page), std::vector<std::int64_t>{});

  const auto chat = store.addChat(ada);
  const auto first = store.addMessage(chat, {.text = "hello", .date = storeNow()});
  page = catchUp(page["newer"]);
  EXPECT_EQ(ids(page), std::vector<std::int64_t>{first});

  const auto photo = store.addMessage(chat, {.text = "\uFFFC", .date = storeNow()});
  page = catchUp(page["newer"]);
  EXPECT_EQ(ids(page), std::vector<std::int64_t>{}) << "nothing to show yet";
  store.addAttachment(photo);
  page = catchUp(page["newer"]);
  ASSERT_EQ(ids(page), std::vector<std::int64_t>{photo});
  EXPECT_EQ(page["messages"][0]["files"].size(), 1u);
  EXPECT_EQ(ids(catchUp(page["newer"])), std::vector<std::int64_t>{});

  store.exec("DELETE FROM chat_message_join; DELETE FROM chat;");
  EXPECT_EQ(ids(catchUp(page["newer"])), std::vector<std::int64_t>{});
}

// A catch-up from a cursor made on another store ends with 10 and writes
// nothing: a store restored over it restarts its keys, a rebuilt one gives
// its key to another message. Deleting messages, and a page back, are no
// such proof.
TEST(ReadTest, ACursorFromAnotherStoreEndsWithTen) {
  TempDir home;
  const std::filesystem::path file = home / "Library/Messages/chat.db";
  auto fill = [&](int messages) {
    std::filesystem::remove(file);
    auto store = StoreFixture::inHome(home.path());
    const auto chat = store.addChat(ada);
    for (int k = 1; k <= messages; ++k) store.addMessage(chat, {.text = "m", .date = 100 + k});
    return store;
  };
  auto asked = [](const json& cursor) {
    return json{{"handle", ada}, {"limit", 2}, {"page", cursor}}.dump();
  };
  json made;
  {
    auto store = fill(5);
    made = reply(runJob("read", asked(""), home.path()));
    store.exec("DELETE FROM message WHERE ROWID = 5");
    EXPECT_EQ(runJob("read", asked(made["newer"]), home.path()).status, 0);
  }
  fill(3);
  for (const json& cursor : {made["newer"], made["older"]}) {
    const testing::ToolRun run = runJob("read", asked(cursor), home.path());
    EXPECT_EQ(run.status, cursor == made["newer"] ? 10 : 0) << cursor;
    if (run.status != 0) {
      EXPECT_EQ(run.out, "");
    }
  }
  fill(6);
  const testing::ToolRun rebuilt = runJob("read", asked(made["newer"]), home.path());
  EXPECT_EQ(rebuilt.status, 10);
  EXPECT_EQ(rebuilt.out, "");
}

// "details": true tells on each message what Messages shows on it, on a
// plain read and on pages; a catch-up then also tells what changed. Without
// it the reply is as ever: an unsent message is not listed.
TEST(ReadTest, DetailsShowEachMessageAsMessagesDoes) {
  TempDir home;
  auto store = StoreFixture::inHome(home.path());
  const auto chat = store.addChat(ada);
  const std::int64_t now = storeNow(), second = 1000000000;
  const auto asked = store.addMessage(chat, {.text = "Lunch?", .date = now - 300 * second});
  const auto edited =
      store.addMessage(chat, {.text = "Yes, at 1", .date = now - 290 * second, .fromMe = 1});
  const auto unsent = store.addMessage(chat, {.date = now - 280 * second, .fromMe = 1});
  const auto answer = store.addMessage(chat, {.text = "Great", .date = now - 270 * second});
  auto guidOf = [&](std::int64_t id) { return "message-" + std::to_string(id); };
  auto set = [&](std::int64_t id, const std::string& assignments) {
    store.exec("UPDATE message SET " + assignments + " WHERE ROWID = " + std::to_string(id));
  };
  store.exec("UPDATE message SET guid = 'message-' || ROWID");
  // Edited and unsent two minutes ago, before the page below.
  const std::string before = std::to_string(now - 120 * second);
  set(edited, "date_edited = " + before + ", is_sent = 1, is_delivered = 1");
  set(unsent, "date_retracted = " + before + ", is_sent = 1");
  set(answer, "thread_originator_guid = '" + guidOf(asked) + "', reply_to_guid = '" +
                 guidOf(unsent) + "'");
  const auto tapback = store.addMessage(
      chat, {.text = "Loved “Lunch?”", .date = now - 260 * second, .fromMe = 1, .associatedType = 2000});
  set(tapback, "associated_message_guid = 'p:0/" + guidOf(asked) + "'");

  const json plain = reply(runJob("read", R"({"handle":"+15551234567"})", home.path()));
  EXPECT_EQ(ids(plain), (std::vector<std::int64_t>{asked, edited, answer}));
  const json told =
      reply(runJob("read", R"({"handle":"+15551234567","details":true,"page":""})", home.path()));
  ASSERT_EQ(ids(told), (std::vector<std::int64_t>{asked, edited, unsent, answer}));
  const json& m = told["messages"];
  EXPECT_EQ(m[0]["reactions"], json::parse(R"([{"kind":"love","emoji":null,"fromMe":true,"part":0,"at":")" +
                                            std::string(m[0]["reactions"][0]["at"]) + R"("}])"));
  EXPECT_EQ(m[0]["status"], nullptr);
  EXPECT_EQ(m[1]["edited"], true);
  EXPECT_EQ(m[1]["status"], "delivered");
  EXPECT_EQ(m[2]["unsent"], true);
  EXPECT_EQ(m[2]["text"], "");
  EXPECT_EQ(m[2]["edited"], false);
  EXPECT_EQ(m[3]["replyTo"], asked);
  EXPECT_EQ(m[1]["replyTo"], nullptr);
  EXPECT_FALSE(told.contains("changed")) << "only a catch-up tells changes";

  // Read by the other side, and a tapback taken back, after the page.
  set(edited, "date_read = " + std::to_string(storeNow() + 5 * second));
  const auto removal = store.addMessage(
      chat, {.text = "Removed a heart", .date = now, .fromMe = 1, .associatedType = 3000});
  set(removal, "associated_message_guid = 'p:0/" + guidOf(asked) + "'");
  const json caught = reply(runJob(
      "read", json{{"handle", ada}, {"details", true}, {"page", told["newer"]}}.dump(), home.path()));
  EXPECT_EQ(ids(caught), std::vector<std::int64_t>{});
  std::vector<std::int64_t> changed;
  for (const auto& message : caught["changed"]) changed.push_back(message["id"]);
  EXPECT_EQ(changed, (std::vector<std::int64_t>{asked, edited}));
  EXPECT_EQ(caught["changed"][0]["reactions"], json::array());
  EXPECT_EQ(caught["changed"][1]["status"], "read");
  EXPECT_TRUE(caught["changed"][1]["readAt"].is_string());
}

TEST(ReadTest, AConversationWithoutMessagesIsAnEmptyList) {
  TempDir home;
  StoreFixture::inHome(home.path());
  EXPECT_EQ(runJob("read", R"({"handle":"ada@example.org"})", home.path()).out,
            R"({"messages":[],"unreadable":0})");
}

// The input is read first, then the store opened, then the handle checked.
// A store that holds only the tables and columns the layout test asks for,
// none that later releases brought (not even a message's guid), reads as
// any other: a page, a catch-up from its cursor, and details, each key its
// empty value.
TEST(ReadTest, AStoreOfTheKnownColumnsAloneIsRead) {
  TempDir home;
  std::string schema;
  for (const TableColumns& table : knownColumns) {
    std::string columns;
    for (const std::string_view name : table.columns) {
      columns += (columns.empty() ? "" : ", ") + std::string(name) +
                 (name == "ROWID" ? " INTEGER PRIMARY KEY" : "");
    }
    schema += "CREATE TABLE " + std::string(table.table) + " (" + columns + ");\n";
  }
  auto store = StoreFixture::inHome(home.path(), schema);
  store.exec("INSERT INTO chat (ROWID, style, chat_identifier) VALUES (1, 45, '" +
             std::string(ada) + "')");
  auto add = [&](int key) {
    const std::string k = std::to_string(key), date = std::to_string(100 + key);
    store.exec("INSERT INTO message (ROWID, text, date, is_from_me, item_type,"
               " associated_message_type, cache_has_attachments) VALUES (" + k + ", 'm" + k +
               "', " + date + ", 0, 0, 0, 0); INSERT INTO chat_message_join VALUES (1, " + k +
               ", " + date + ")");
  };
  for (int key = 1; key <= 3; ++key) add(key);

  const json latest =
      reply(runJob("read", json{{"handle", ada}, {"limit", 2}, {"page", ""}}.dump(), home.path()));
  EXPECT_EQ(ids(latest), (std::vector<std::int64_t>{2, 3}));
  add(4);
  const json caught = reply(runJob(
      "read", json{{"handle", ada}, {"page", latest["newer"]}, {"details", true}}.dump(),
      home.path()));
  EXPECT_EQ(ids(caught), (std::vector<std::int64_t>{4}));
  EXPECT_EQ(caught["changed"], json::array());
  const json& message = caught["messages"].at(0);
  EXPECT_EQ(message["reactions"], json::array());
  EXPECT_EQ(message["edited"], false);
  EXPECT_EQ(message["unsent"], false);
  EXPECT_EQ(message["replyTo"], nullptr);
  EXPECT_EQ(message["status"], nullptr);
  EXPECT_EQ(message["readAt"], nullptr);
}

TEST(ReadTest, FailuresInTheirOrder) {
  using namespace testing;
  const StoreState failing = [](auto& home) { failingStore(home, ada, "chat-of-ada"); };
  const FailureCase cases[] = {
      {noStore, "[1]", 2},
      {noStore, "{}", 5},
      {unreadableStore, R"({"handle":"12345"})", 4},
      {unfamiliarStore, "{}", 6},
      {readyStore, "{}", 2},
      {readyStore, "", 2},
      {readyStore, R"({"handle":5551234567})", 2},
      {readyStore, R"({"handle":"12345"})", 2},
      {readyStore, R"({"handle":"urn:biz:ada@example.org"})", 2},
      {readyStore, R"({"handles":["+15551234567"]})", 2},
      {failing, R"({"handle":"+15551234567"})", 6},
      {unreadableStore, R"({"handle":"+15551234567","page":5})", 4},
      {readyStore, R"({"handle":"12345","page":""})", 2},
      {readyStore, R"({"handle":"+15551234567","page":null})", 2},
      {readyStore, R"({"handle":"+15551234567","page":"0"})", 2},
      {readyStore, R"({"handle":"+15551234567","page":"latest"})", 2},
  };
  expectFailures("read", cases);
}

}  // namespace
}  // namespace msgbridge
