#include "store/message_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/property_list_builder.h"
#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using platform::PropertyList;
using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

constexpr const char* ada = "+15551234567";
constexpr std::int64_t second = 1000000000;
constexpr std::int64_t t0 = 800000000 * second;

class DetailsTest : public ::testing::Test {
 protected:
  DetailsTest() : store(dir / "chat.db"), chat(store.addChat(ada)) {}

  std::int64_t message(std::int64_t fromMe = 0, std::int64_t date = t0) {
    return store.addMessage(chat, {.text = "hello", .date = date, .fromMe = fromMe});
  }
  std::string guidOf(std::int64_t id) {
    const Rows rows = openedAt(store.file()).must("SELECT guid FROM message WHERE ROWID = ?1", {id});
    return *column<std::string>(rows.at(0), 0);
  }
  void set(std::int64_t id, const std::string& assignments) {
    store.exec("UPDATE message SET " + assignments + " WHERE ROWID = " + std::to_string(id));
  }
  // A reaction row as Messages writes one, joined to the chat.
  std::int64_t react(const std::string& target, std::int64_t type, std::int64_t fromMe,
                     std::int64_t date, const std::string& more = "") {
    const std::int64_t id =
        store.addMessage(chat, {.text = "Loved “hello”", .date = date, .fromMe = fromMe,
                                .associatedType = type});
    set(id, "associated_message_guid = '" + target + "'" + (more.empty() ? "" : ", " + more));
    return id;
  }
  // A message's detail, the same whether looked up by its key or read from
  // a row that carries the details' columns after one of its own.
  MessageDetail detailOf(std::int64_t id) {
    const Texts texts = openedAt(store.file());
    const MessageDetails details(texts);
    const MessageDetail byKey = details.of(std::vector<std::int64_t>{id}, ada).at(0);
    const Rows rows = texts.must(
        "SELECT 0, " + details.columnsList() + " FROM message m WHERE m.ROWID = ?1", {id});
    if (!rows.empty()) {
      EXPECT_EQ(details.of(rows, 1, ada).at(0), byKey) << id;
    }
    return byKey;
  }

  TempDir dir;
  StoreFixture store;
  std::int64_t chat;
};

struct TapbackRow {
  const char* form;  // "p:N/", "bp:" or "" before the target's guid
  std::int64_t type, fromMe, minute;
};
struct Live {
  ReactionKind kind;
  bool fromMe;
  std::int64_t part;
};

// One live tapback per sender and part, the latest winning, a removal
// leaving none; poll votes and other types are no tapbacks.
TEST_F(DetailsTest, TapbacksAreTheLiveOnePerSenderAndPart) {
  using K = ReactionKind;
  struct Case {
    const char* name;
    std::vector<TapbackRow> rows;
    std::vector<Live> live;
  };
  const Case cases[] = {
      {"one", {{"p:0/", 2000, 0, 1}}, {{K::love, false, 0}}},
      {"every kind",
       {{"p:0/", 2001, 0, 1}, {"p:0/", 2002, 1, 2}},
       {{K::like, false, 0}, {K::dislike, true, 0}}},
      {"replaced", {{"p:0/", 2001, 0, 1}, {"p:0/", 2003, 0, 2}}, {{K::laugh, false, 0}}},
      {"replaced, rows out of key order", {{"p:0/", 2003, 0, 2}, {"p:0/", 2001, 0, 1}},
       {{K::laugh, false, 0}}},
      {"removed", {{"p:0/", 2004, 0, 1}, {"p:0/", 3004, 0, 2}}, {}},
      {"removed by another kind's removal", {{"p:0/", 2004, 0, 1}, {"p:0/", 3001, 0, 2}}, {}},
      {"removed, then another", {{"p:0/", 2004, 0, 1}, {"p:0/", 3004, 0, 2}, {"p:0/", 2005, 0, 3}},
       {{K::question, false, 0}}},
      {"a removal alone", {{"p:0/", 3000, 1, 1}}, {}},
      {"each sender its own", {{"p:0/", 2000, 1, 1}, {"p:0/", 2001, 0, 2}},
       {{K::love, true, 0}, {K::like, false, 0}}},
      {"each part its own", {{"p:1/", 2000, 0, 1}, {"p:0/", 2001, 0, 2}},
       {{K::love, false, 1}, {K::like, false, 0}}},
      {"balloon and bare forms are part 0", {{"bp:", 2000, 0, 1}, {"", 2001, 1, 2}},
       {{K::love, false, 0}, {K::like, true, 0}}},
      {"stickers, both kinds", {{"p:0/", 1000, 0, 1}, {"p:0/", 2007, 1, 2}},
       {{K::sticker, false, 0}, {K::sticker, true, 0}}},
      {"poll votes and others are none", {{"p:0/", 2000, 0, 1}, {"p:0/", 4000, 0, 2},
                                          {"p:0/", 2, 0, 3}, {"p:0/", 3008, 0, 4}},
       {{K::love, false, 0}}},
      {"a part beyond the message's", {{"p:5/", 2000, 0, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t target = message();
    set(target, "part_count = 2");
    const std::string guid = guidOf(target);
    for (const TapbackRow& row : c.rows) react(row.form + guid, row.type, row.fromMe, t0 + row.minute * 60 * second);
    const MessageDetail detail = detailOf(target);
    ASSERT_EQ(detail.reactions.size(), c.live.size());
    for (std::size_t k = 0; k < c.live.size(); ++k) {
      EXPECT_EQ(detail.reactions[k].kind, c.live[k].kind) << k;
      EXPECT_EQ(detail.reactions[k].fromMe, c.live[k].fromMe) << k;
      EXPECT_EQ(detail.reactions[k].part, c.live[k].part) << k;
      EXPECT_FALSE(detail.reactions[k].emoji) << k;
    }
  }
}

// The sender is the reaction row's own is_from_me: the person's rows in a
// one-to-one chat can carry the other's handle, or none.
TEST_F(DetailsTest, TheSenderIsTheRowsOwnFromMe) {
  const std::int64_t target = message();
  react("p:0/" + guidOf(target), 2000, 1, t0 + second, "handle_id = 7");
  react("p:0/" + guidOf(target), 2001, 0, t0 + 2 * second, "handle_id = 0");
  const MessageDetail detail = detailOf(target);
  ASSERT_EQ(detail.reactions.size(), 2u);
  EXPECT_TRUE(detail.reactions[0].fromMe);
  EXPECT_FALSE(detail.reactions[1].fromMe);
  EXPECT_EQ(detail.reactions[0].at, t0 + second);
}

TEST_F(DetailsTest, AnEmojiTapbackKeepsItsEmojiOrNone) {
  const std::int64_t target = message();
  const std::string on = "p:0/" + guidOf(target);
  react(on, 2006, 0, t0 + 1, "associated_message_emoji = '🎉'");
  react(on, 2006, 1, t0 + 2, "associated_message_emoji = x'f09f8e89'");  // a blob
  const MessageDetail detail = detailOf(target);
  ASSERT_EQ(detail.reactions.size(), 2u);
  EXPECT_EQ(detail.reactions[0].emoji, "🎉");
  EXPECT_EQ(detail.reactions[1].emoji, std::nullopt);
}

PropertyList dictionary(std::vector<std::pair<std::string, PropertyList>> entries) {
  PropertyList list;
  list.kind = PropertyList::Kind::dictionary;
  list.entries = std::move(entries);
  return list;
}
PropertyList integers(std::vector<std::int64_t> numbers) {
  PropertyList list;
  list.kind = PropertyList::Kind::array;
  for (const std::int64_t n : numbers) {
    PropertyList item;
    item.kind = PropertyList::Kind::integer;
    item.integer = n;
    list.items.push_back(item);
  }
  return list;
}
// A summary as Messages writes one: the parts, the unsent ones.
std::string summaryOf(std::vector<std::int64_t> parts, std::vector<std::int64_t> retracted) {
  std::vector<std::pair<std::string, PropertyList>> otr;
  for (const std::int64_t part : parts) otr.emplace_back(std::to_string(part), dictionary({}));
  std::vector<std::pair<std::string, PropertyList>> top{{"otr", dictionary(otr)}};
  if (!retracted.empty()) top.emplace_back("rp", integers(retracted));
  std::string hex;
  for (const std::uint8_t byte : testing::binaryPropertyList(dictionary(top))) {
    static constexpr char digits[] = "0123456789abcdef";
    hex += digits[byte >> 4];
    hex += digits[byte & 0xf];
  }
  return "x'" + hex + "'";
}

// Unsent whole: every part unsent by the summary (as macOS 26 records it,
// text cleared, date_retracted 0), or date_retracted set where a release
// sets it. Edited: date_edited set on a message not unsent.
TEST_F(DetailsTest, EditsAndUnsendsAsEachReleaseRecordsThem) {
  struct Case {
    const char* name;
    std::string assignments;
    bool edited, unsent;
  };
  const std::string full = summaryOf({0}, {0}), partial = summaryOf({0, 1}, {1});
  const Case cases[] = {
      {"plain", "text = text", false, false},
      {"edited", "date_edited = 1", true, false},
      {"unsent, as macOS 26 records it",
       "text = NULL, date_edited = 1, part_count = 0, message_summary_info = " + full, false, true},
      {"unsent every part", "message_summary_info = " + summaryOf({0, 1}, {1, 0}), false, true},
      {"partly unsent", "date_edited = 1, message_summary_info = " + partial, true, false},
      {"unsent, as earlier releases record it", "date_retracted = 5", false, true},
      {"a summary that is no property list", "date_edited = 1, message_summary_info = x'00ff'",
       true, false},
      {"a summary of text", "message_summary_info = 'rp'", false, false},
  };
  for (const Case& c : cases) {
    const std::int64_t id = message(1);
    set(id, c.assignments);
    react("p:0/" + guidOf(id), 2000, 0, t0 + second);
    const MessageDetail detail = detailOf(id);
    EXPECT_EQ(detail.edited, c.edited) << c.name;
    EXPECT_EQ(detail.unsent, c.unsent) << c.name;
    EXPECT_EQ(detail.reactions.empty(), c.unsent) << c.name << ": an unsent one keeps none";
  }
}

TEST_F(DetailsTest, AReplyAnswersAMessageOfThisConversationOnly) {
  const std::int64_t root = message();
  const std::int64_t elsewhere =
      store.addMessage(store.addChat("+15559876543"), {.text = "other", .date = t0});
  struct Case {
    const char* name;
    std::string assignments;
    std::optional<std::int64_t> replyTo;
  };
  const Case cases[] = {
      {"an inline reply", "thread_originator_guid = '" + guidOf(root) + "'", root},
      {"a mere chain", "reply_to_guid = '" + guidOf(root) + "'", std::nullopt},
      {"to another conversation", "thread_originator_guid = '" + guidOf(elsewhere) + "'",
       std::nullopt},
      {"to nothing", "thread_originator_guid = 'gone'", std::nullopt},
      {"a blob", "thread_originator_guid = x'00'", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::int64_t id = message();
    set(id, c.assignments);
    EXPECT_EQ(detailOf(id).replyTo, c.replyTo) << c.name;
  }
}

TEST_F(DetailsTest, TheStatusOfThePersonsOwnMessages) {
  struct Case {
    std::int64_t fromMe;
    std::string assignments;
    std::optional<Delivery> status;
    std::optional<std::int64_t> readAt;
  };
  const Case cases[] = {
      {1, "error = 22, is_sent = 1, date_read = 9", Delivery::failed, 9},
      {1, "is_sent = 1, is_delivered = 1, date_read = 9", Delivery::read, 9},
      {1, "is_sent = 1, is_delivered = 1", Delivery::delivered, std::nullopt},
      {1, "is_sent = 1, date_delivered = 8", Delivery::delivered, std::nullopt},
      {1, "is_sent = 1", Delivery::sent, std::nullopt},
      {1, "is_sent = 0", Delivery::sending, std::nullopt},
      {0, "date_read = 9, is_delivered = 1", std::nullopt, 9},
      {0, "date_read = 0", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::int64_t id = message(c.fromMe);
    set(id, c.assignments);
    const MessageDetail detail = detailOf(id);
    EXPECT_EQ(detail.status, c.status) << c.assignments;
    EXPECT_EQ(detail.readAt, c.readAt) << c.assignments;
  }
}

// A store of a release before these columns: every message's details are
// empty, never a failure.
TEST(MessageDetailsTest, AStoreWithoutTheColumnsGivesEmptyDetails) {
  TempDir dir;
  std::string schema(testing::storeSchema);
  for (const char* column :
       {" is_delivered INTEGER DEFAULT 0,", " date_edited INTEGER DEFAULT 0,",
        " date_retracted INTEGER DEFAULT 0,", "\n  message_summary_info BLOB,",
        " thread_originator_guid TEXT,", ", associated_message_emoji TEXT"}) {
    schema = testing::schemaWith(column, "", schema);
  }
  StoreFixture store(dir / "chat.db", schema);
  const std::int64_t chat = store.addChat(ada);
  const std::int64_t id = store.addMessage(chat, {.text = "hi", .date = t0, .fromMe = 1});
  store.exec("UPDATE message SET date_read = 9, is_sent = 1 WHERE ROWID = " + std::to_string(id));
  const MessageDetail detail =
      MessageDetails(openedAt(store.file())).of(std::vector<std::int64_t>{id, 404}, ada).at(0);
  EXPECT_FALSE(detail.edited);
  EXPECT_FALSE(detail.unsent);
  EXPECT_EQ(detail.replyTo, std::nullopt);
  EXPECT_EQ(detail.status, std::nullopt) << "is_delivered is one of its columns";
  EXPECT_EQ(detail.readAt, 9);
}

}  // namespace
}  // namespace msgbridge
