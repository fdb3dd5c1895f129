// The generated store is only worth measuring if the tool takes it for a real
// one, laid out and analysed as a real release leaves it, its ways to fetch
// keep their plans there, its archives read as the texts they stand for, its
// tapbacks, edits, unsends, replies and receipts read as what Messages
// records, the manifest names the conversations it claims, and a seed always
// gives the same store.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/request_checks.h"
#include "jobs/select_lists.h"
#include "platform/property_list.h"
#include "store/latest_messages.h"
#include "store/message_changes.h"
#include "store/message_details.h"
#include "store/messages_by_guid.h"
#include "store/page_statements.h"
#include "store/recent_chats.h"
#include "store/summary_info.h"
#include "store/whole_messages.h"
#include "support/database.h"
#include "support/property_list_builder.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"
#include "text/reaction_target.h"
#include "text/words.h"

namespace {

namespace fs = std::filesystem;
using msgbridge::Delivery;
using msgbridge::LatestMessages;
using msgbridge::LatestStatements;
using msgbridge::MessageChanges;
using msgbridge::MessageDetail;
using msgbridge::MessageDetails;
using msgbridge::PageStatements;
using msgbridge::RecentChats;
using msgbridge::RecentStatements;
using msgbridge::WholeMessages;
using msgbridge::testing::Database;
using msgbridge::testing::TempDir;

void generate(const fs::path& home, const std::string& seed, const char* messages = "4000") {
  std::string command = std::string(MSGBRIDGE_GENERATOR) + " --quiet --messages " + messages +
                        " --chats 120 --now 1790000000 --seed " + seed + " --home '" +
                        home.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

Database openStore(const fs::path& home) {
  return Database(home / "Library/Messages/chat.db", msgbridge::testing::Open::readOnly);
}

// Every row of a query, each column as its type and bytes.
std::vector<std::vector<std::string>> query(Database& db, const std::string& sql) {
  auto statement = db.prepare(sql);
  std::vector<std::vector<std::string>> rows;
  while (statement.next()) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < statement.columns(); ++i) {
      const int type = statement.type(i);  // before the bytes, which may convert the value
      row.push_back(std::to_string(type) + ":" + statement.bytes(i));
    }
  }
  return rows;
}

std::multimap<std::string, std::string> manifest(const fs::path& home) {
  std::ifstream in(home / "bench-manifest.txt");
  std::multimap<std::string, std::string> entries;
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) entries.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return entries;
}

std::string messageCount(Database& db, const std::string& handle) {
  return query(db,
               "SELECT count(*) FROM message m JOIN chat_message_join j ON j.message_id = m.ROWID "
               "JOIN chat c ON c.ROWID = j.chat_id WHERE c.style = 45 AND c.chat_identifier = '" +
                   handle + "'")[0][0];
}

TEST(GeneratedStore, IsReadyForTheToolWithReadableArchivesAndTheConversationsItNames) {
  TempDir home;
  generate(home.path(), "3");

  auto check = msgbridge::testing::runJob("check", "", home.path());
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.out.find("\"access\":\"ready\""), std::string::npos) << check.out;

  Database db = openStore(home.path());
  EXPECT_EQ(query(db, "PRAGMA journal_mode")[0][0], "3:wal");
  EXPECT_GT(fs::file_size(home / "Library/Messages/chat.db-wal"), 0u);

  // Every archive reads; where the row also has its text, as that text.
  int archived = 0, archiveOnly = 0;
  for (const auto& row :
       query(db, "SELECT text, attributedBody FROM message WHERE attributedBody IS NOT NULL")) {
    std::string body = row[1].substr(2);
    auto text = msgbridge::words(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    ASSERT_TRUE(text.has_value());
    if (row[0].rfind("3:", 0) == 0) {
      EXPECT_EQ(*text, row[0].substr(2));
    } else {
      ++archiveOnly;
    }
    ++archived;
  }
  EXPECT_GT(archiveOnly * 2, archived);  // most texts live only in the archive

  auto entries = manifest(home.path());
  const std::string heaviest = entries.find("heaviest")->second;
  EXPECT_EQ(messageCount(db, heaviest), "1:" + entries.find("heaviest_messages")->second);
  EXPECT_EQ(query(db,
                  "SELECT max(n) FROM (SELECT count(*) AS n FROM chat c JOIN chat_message_join j "
                  "ON j.chat_id = c.ROWID WHERE c.style = 45 GROUP BY c.chat_identifier)")[0][0],
            "1:" + entries.find("heaviest_messages")->second);
  EXPECT_EQ(messageCount(db, entries.find("light")->second),
            "1:" + entries.find("light_messages")->second);
  EXPECT_EQ(entries.count("thread"), 60u);
  for (auto [at, end] = entries.equal_range("thread"); at != end; ++at) {
    EXPECT_TRUE(msgbridge::looksLikeAPerson(at->second)) << at->second;
  }
}

// The details of a statement's query plan, one a line, its parameters
// (which the plan does not depend on) bound to NULL.
std::string planOf(Database& db, const std::string& sql,
                   std::initializer_list<const char*> parameters) {
  auto statement = db.prepare("EXPLAIN QUERY PLAN " + sql);
  for (const char* parameter : parameters) statement.bindNull(parameter);
  std::string plan;
  while (statement.next()) plan += statement.bytes(3) + "\n";
  return plan;
}

TEST(GeneratedStore, IsLaidOutAndAnalysedAsAReleaseOfMessagesLeavesIt) {
  TempDir home;
  generate(home.path(), "3");
  Database db = openStore(home.path());

  // Beside the indexes the ways to fetch go through, those that compete with
  // them for the planner's choice, as a real store has them.
  const std::map<std::string, std::string> indexed{
      {"chat_message_join_idx_message_date_id_chat_id", "chat_id,message_date,message_id"},
      {"chat_message_join_idx_chat_id", "chat_id"},
      {"chat_message_join_idx_message_date_only", "message_date"},
      {"message_idx_is_read", "is_read,is_from_me,is_finished"},
      {"message_idx_date", "date"},
  };
  for (const auto& [index, columns] : indexed) {
    EXPECT_EQ(query(db, "SELECT group_concat(name) FROM (SELECT name FROM pragma_index_info('" +
                            index + "') ORDER BY seqno)")[0][0],
              "3:" + columns)
        << index;
  }
  EXPECT_EQ(query(db,
                  "SELECT count(*) FROM pragma_table_info('message')"
                  " WHERE name IN ('schedule_type', 'schedule_state')")[0][0],
            "1:2");
  // Analysed after the indexes were made: every full index of the tables
  // the jobs read has its statistics (a partial one that holds no row, none),
  // the attachments' among them.
  EXPECT_EQ(query(db,
                  "SELECT group_concat(m.name) FROM sqlite_master m"
                  " JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name"
                  " WHERE m.tbl_name IN ('message', 'chat', 'chat_message_join', 'handle',"
                  " 'attachment', 'message_attachment_join')"
                  " AND l.partial = 0"
                  " AND NOT EXISTS (SELECT 1 FROM sqlite_stat1 s WHERE s.idx = m.name)"),
            (std::vector<std::vector<std::string>>{{"5:"}}));
}

TEST(GeneratedStore, IsReadThroughItsIndexesTheWaysToFetchWalk) {
  TempDir home;
  generate(home.path(), "3");
  {
    msgbridge::Texts texts = msgbridge::testing::openedAt(home / "Library/Messages/chat.db");
    const LatestMessages latest(texts, msgbridge::ReadColumns::list, msgbridge::Conversations::one);
    EXPECT_EQ(latest.way(), LatestMessages::Way::chatIndex);
    EXPECT_EQ(RecentChats(texts).way(), RecentChats::Way::chatIndex);
  }

  // The planner, weighing sqlite_stat1, keeps each way on its index: a chat
  // walked newest first sorts nothing, and neither the chat index nor the
  // date index stands in for the walk's.
  Database db = openStore(home.path());
  constexpr std::string_view walked = "chat_message_join_idx_message_date_id_chat_id";
  using msgbridge::Scheduling;
  for (const std::string& sql :
       {LatestStatements(msgbridge::ReadColumns::list, Scheduling::recorded).chat,
        LatestStatements(msgbridge::ThreadsColumns::list, Scheduling::recorded).chat}) {
    const std::string plan = planOf(db, sql, {"?1", "?2", "?3", "?4"});
    EXPECT_NE(plan.find(std::string("SEARCH j USING COVERING INDEX ") + walked.data()),
              std::string::npos)
        << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
  const std::string recent = planOf(db, RecentStatements(Scheduling::recorded).chats, {"?1", "?2"});
  std::istringstream lines(recent);
  int joins = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" j ") == std::string::npos) continue;
    ++joins;
    EXPECT_NE(line.find(walked), std::string::npos) << recent;
  }
  EXPECT_GT(joins, 0) << recent;
  const std::string above = planOf(db, RecentStatements::aboveOne("is_read"), {});
  EXPECT_EQ(above.find("SCAN message"), std::string::npos) << above;

  // A page back goes into the walk's index at its position, whatever its
  // depth, and sorts nothing; catching up reads one chat's join rows above
  // the key seen through the join's own key, never the conversation nor
  // what other chats recorded, the scheduled messages through Messages'
  // index of them, and what is not whole yet through the date index.
  const PageStatements read(msgbridge::ReadColumns::list, Scheduling::recorded,
                            WholeMessages::andWholeSql(true));
  const std::string back = planOf(db, read.chatBefore, {"?1", "?2", "?3", "?4", "?5", "?6", "?7"});
  EXPECT_NE(back.find(std::string("SEARCH j USING COVERING INDEX ") + walked.data() +
                      " (chat_id=? AND (message_date,message_id)<(?,?))"),
            std::string::npos)
      << back;
  EXPECT_EQ(back.find("TEMP B-TREE"), std::string::npos) << back;
  const std::string since = planOf(db, read.joinedSince, {"?1", "?2", "?3", "?4", "?5", "?6"});
  EXPECT_NE(since.find("SEARCH j USING COVERING INDEX sqlite_autoindex_chat_message_join_1"
                       " (chat_id=? AND message_id>? AND message_id<?)"),
            std::string::npos)
      << since;
  EXPECT_EQ(since.find("SCAN"), std::string::npos) << since;
  EXPECT_EQ(since.find("TEMP B-TREE"), std::string::npos) << since;
  const std::string due = planOf(db, read.dueSince, {"?1", "?2", "?3", "?4", "?5", "?6"});
  EXPECT_NE(due.find("SEARCH m USING INDEX message_idx_is_scheduled_message"), std::string::npos)
      << due;
  EXPECT_EQ(due.find("SCAN"), std::string::npos) << due;
  const std::string held = planOf(
      db, read.heldWhole, {"?1", "?2", "?3", "?4", "?5", "?6", "?7", "?8", "?9", "?10", "?11"});
  EXPECT_NE(held.find("SEARCH m USING INTEGER PRIMARY KEY (rowid=?)"), std::string::npos) << held;
  EXPECT_EQ(held.find("SCAN"), std::string::npos) << held;
  const std::string unwhole =
      planOf(db, WholeMessages::notWholeSql(true), {"?1", "?2", "?3", "?4", "?5", "?6", "?7"});
  EXPECT_NE(unwhole.find("message_idx_date (date>? AND date<?)"), std::string::npos) << unwhole;
  EXPECT_EQ(unwhole.find("SCAN"), std::string::npos) << unwhole;
}

TEST(GeneratedStore, ReadsDetailsAndWhatChangedSinceThroughMessagesIndexes) {
  TempDir home;
  generate(home.path(), "3");
  const msgbridge::Texts texts = msgbridge::testing::openedAt(home / "Library/Messages/chat.db");
  const MessageDetails details(texts);
  const MessageChanges changes(texts);
  Database db = openStore(home.path());

  // A page's details: its messages by key, the tapbacks on them by their
  // exact target texts through Messages' partial index of targets, and the
  // roots of inline replies by guid; what changed since a catch-up: a
  // chat's tapbacks recorded since through the join's own key, their
  // targets by guid, and its other changes among its join rows since a
  // date. None reads a table through.
  // A table laid out by hand.
  // clang-format off
  const struct {
    std::string name, sql;
    std::initializer_list<const char*> parameters;
    std::string search;
  } statements[] = {
      {"columns", details.columnsSql(2), {"?1", "?2"},
       "SEARCH m USING INTEGER PRIMARY KEY (rowid=?)"},
      {"reactions", details.reactionsSql(3), {"?1", "?2", "?3"},
       "SEARCH r USING INDEX message_idx_associated_message2 (associated_message_guid=?)"},
      {"by guid", msgbridge::messagesByGuidSql(2), {"?1", "?2", "?3"},
       "SEARCH m USING COVERING INDEX sqlite_autoindex_message_1 (guid=?)"},
      {"keys by guid", msgbridge::keysByGuidSql(2, 1), {"?1", "?2"},
       "SEARCH m USING COVERING INDEX sqlite_autoindex_message_1 (guid=?)"},
      {"tapbacks", changes.tapbacksSql(), {"?1", "?2", "?3", "?4", "?5"},
       "SEARCH j USING COVERING INDEX sqlite_autoindex_chat_message_join_1"
       " (chat_id=? AND message_id>? AND message_id<?)"},
      {"changed", changes.changedSql(), {"?1", "?2", "?3", "?4", "?5", "?6", "?7", "?8", "?9", "?10"},
       "SEARCH j USING COVERING INDEX chat_message_join_idx_message_date_id_chat_id"
       " (chat_id=? AND message_date>?)"},
  };
  // clang-format on
  for (const auto& statement : statements) {
    const std::string plan = planOf(db, statement.sql, statement.parameters);
    EXPECT_NE(plan.find(statement.search), std::string::npos) << statement.name << "\n" << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << statement.name << "\n" << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << statement.name << "\n" << plan;
  }
}

TEST(GeneratedStore, RecordsAttachmentsAsMessagesDoesWithAFewOfTheirFilesOnDisk) {
  TempDir home;
  generate(home.path(), "3");
  Database db = openStore(home.path());

  // Messages' trigger flags a message when an attachment is joined to it:
  // the flag and the join agree on every message.
  EXPECT_EQ(query(db,
                  "SELECT tbl_name FROM sqlite_master WHERE type = 'trigger'"
                  " AND name = 'after_insert_on_message_attachment_join'"),
            (std::vector<std::vector<std::string>>{{"3:message_attachment_join"}}));
  for (const char* column : {"message_id", "attachment_id"}) {
    EXPECT_EQ(query(db, std::string("SELECT name FROM pragma_index_info("
                                    "'message_attachment_join_idx_") +
                            column + "')")[0][0],
              std::string("3:") + column);
  }
  const std::string flagged =
      "SELECT count(*) FROM message m WHERE m.cache_has_attachments IS NOT"
      " EXISTS (SELECT 1 FROM message_attachment_join j WHERE j.message_id = m.ROWID)";
  EXPECT_EQ(query(db, flagged)[0][0], "1:0");
  const std::string share = "SELECT 1000 * sum(cache_has_attachments) / count(*) FROM message";
  const int perMille = std::stoi(query(db, share)[0][0].substr(2));
  EXPECT_GE(perMille, 65);
  EXPECT_LE(perMille, 95);

  // Every link carries one preview, and every preview belongs to a link.
  EXPECT_EQ(query(db,
                  "SELECT count(*) FROM message m JOIN message_attachment_join j"
                  " ON j.message_id = m.ROWID JOIN attachment a ON a.ROWID = j.attachment_id"
                  " WHERE (m.balloon_bundle_id IS 'com.apple.messages.URLBalloonProvider')"
                  " IS NOT (a.transfer_name LIKE '%.pluginPayloadAttachment')")[0][0],
            "1:0");
  EXPECT_NE(query(db,
                  "SELECT count(DISTINCT message_id) FROM message_attachment_join j"
                  " JOIN message m ON m.ROWID = j.message_id"
                  " WHERE m.balloon_bundle_id IS NOT NULL")[0][0],
            "1:0");

  // Each file in a folder of its own under two hashed ones, named as it was
  // sent; outgoing as its message. Some are hidden, waiting or failed, some
  // voice notes have no MIME type; a few complete ones are on disk.
  const std::regex path(
      "~/Library/Messages/Attachments/[0-9a-f]{2}/(0[0-9]|1[0-5])/[0-9A-F-]{36}/(.+)");
  std::map<std::string, int> seen;
  int rows = 0;
  for (const auto& row : query(db,
                               "SELECT a.filename, a.transfer_name, a.is_outgoing = m.is_from_me,"
                               " a.transfer_state, a.hide_attachment, a.uti, a.mime_type IS NULL"
                               " FROM attachment a JOIN message_attachment_join j"
                               " ON j.attachment_id = a.ROWID JOIN message m"
                               " ON m.ROWID = j.message_id")) {
    ++rows;
    std::smatch match;
    const std::string filename = row[0].substr(2);
    ASSERT_TRUE(std::regex_match(filename, match, path)) << filename;
    EXPECT_EQ("3:" + match[2].str(), row[1]);
    EXPECT_EQ(row[2], "1:1") << filename;
    if (row[3] != "1:5") ++seen["unfinished"];
    if (row[4] == "1:1") ++seen["hidden"];
    if (row[5] == "3:com.apple.coreaudio-format" && row[6] == "1:1") ++seen["voice, no MIME"];
    if (fs::exists(home / filename.substr(2))) {
      ++seen["on disk"];
      EXPECT_EQ(row[3], "1:5") << filename;
    }
  }
  for (const char* what : {"unfinished", "hidden", "voice, no MIME", "on disk"}) {
    EXPECT_GT(seen[what], 0) << what;
  }
  EXPECT_LT(seen["on disk"] * 4, rows);
}

std::span<const std::uint8_t> blobOf(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TEST(GeneratedStore, RecordsTapbacksEditsUnsendsRepliesAndReceiptsAsMessagesDoes) {
  TempDir home;
  generate(home.path(), "3", "20000");
  Database db = openStore(home.path());

  // Every message by guid: its chat, whether it is an ordinary message, its
  // parts, whether it was unsent, the root it answers inline.
  struct Message {
    std::int64_t key = 0, chat = 0, parts = 0;
    bool ordinary = false, unsent = false, answers = false;
  };
  std::map<std::string, Message> byGuid;
  auto all = db.prepare(
      "SELECT m.guid, m.ROWID, j.chat_id, m.item_type = 0 AND m.associated_message_type = 0,"
      " m.is_empty, m.part_count, m.thread_originator_guid IS NOT NULL"
      " FROM message m JOIN chat_message_join j ON j.message_id = m.ROWID");
  while (all.next()) {
    Message& message = byGuid[all.bytes(0)];
    message = {all.integer(1), all.integer(2), all.integer(5)};
    message.ordinary = all.integer(3) == 1;
    message.unsent = all.integer(4) == 1;
    message.answers = all.integer(6) == 1;
  }

  // Each tapback is on a part of an ordinary message of its own chat, in one
  // of the three forms; only emoji tapbacks name an emoji, and only a
  // sticker's add carries its sticker. There are new ones of every kind,
  // later ones of the same sender on the same part (replacing or removing
  // it), and removals.
  using msgbridge::ReactionChange;
  std::map<std::string, int> seen;
  std::map<std::tuple<std::string, std::int64_t, std::int64_t>, std::int64_t> live;
  auto tapbacks = db.prepare(
      "SELECT r.associated_message_guid, r.associated_message_type, j.chat_id,"
      " r.associated_message_emoji IS NOT NULL, (SELECT count(*) FROM message_attachment_join a"
      " JOIN attachment f ON f.ROWID = a.attachment_id WHERE a.message_id = r.ROWID"
      " AND f.is_sticker = 1), r.is_from_me, CASE WHEN r.is_from_me THEN 0 ELSE r.handle_id END"
      " FROM message r JOIN chat_message_join j ON j.message_id = r.ROWID"
      " WHERE r.associated_message_type <> 0 ORDER BY r.ROWID");
  while (tapbacks.next()) {
    const std::string text = tapbacks.bytes(0);
    const std::int64_t type = tapbacks.integer(1);
    const std::optional<ReactionChange> change = msgbridge::reactionChange(type);
    const std::optional<msgbridge::ReactionTarget> target = msgbridge::reactionTarget(text);
    ASSERT_TRUE(change && target) << type << " " << text;
    const auto found = byGuid.find(target->guid);
    ASSERT_NE(found, byGuid.end()) << text;
    EXPECT_EQ(found->second.chat, tapbacks.integer(2)) << text;
    EXPECT_TRUE(found->second.ordinary && !found->second.unsent) << text;
    EXPECT_LT(target->part, std::max<std::int64_t>(found->second.parts, 1)) << text;
    EXPECT_EQ(tapbacks.integer(3) == 1, type % 1000 == 6) << type;
    const bool add = change->does == ReactionChange::Does::add;
    EXPECT_EQ(tapbacks.integer(4), add && change->kind == msgbridge::ReactionKind::sticker ? 1 : 0)
        << type;
    ++seen[text.starts_with("p:") ? "p:N/" : text.starts_with("bp:") ? "bp:" : "bare"];
    ++seen[std::to_string(type)];
    const auto slot = std::tuple(text, tapbacks.integer(5), tapbacks.integer(6));
    if (live.contains(slot)) ++seen[add ? "replaced" : "removed"];
    if (add) {
      live[slot] = type;
    } else {
      live.erase(slot);
    }
  }
  for (const char* what : {"p:N/", "bp:", "bare", "1000", "2000", "2001", "2002", "2003", "2004",
                           "2005", "2006", "2007", "3000", "3003", "replaced", "removed"}) {
    EXPECT_GT(seen[what], 0) << what;
  }

  // Summaries read as the tool reads them: an edit keeps the text and has
  // its versions; an unsend, as macOS 26 lays it out, clears the text and
  // the parts, and leaves date_retracted 0.
  int edited = 0, unsent = 0;
  auto summaries = db.prepare(
      "SELECT message_summary_info, text IS NULL AND attributedBody IS NULL, is_empty,"
      " part_count, date_edited - date, date_retracted FROM message"
      " WHERE message_summary_info IS NOT NULL");
  while (summaries.next()) {
    const std::string bytes = summaries.bytes(0);
    const std::optional<msgbridge::SummaryInfo> info = msgbridge::summaryInfo(blobOf(bytes));
    const std::optional<msgbridge::platform::PropertyList> list =
        msgbridge::platform::readPropertyList(blobOf(bytes));
    ASSERT_TRUE(info && list);
    std::vector<std::string> keys;
    for (const auto& [key, value] : list->entries) keys.push_back(key);
    EXPECT_EQ(info->parts, std::vector<std::int64_t>{0});
    EXPECT_EQ(summaries.integer(5), 0);
    const std::int64_t after = summaries.integer(4);
    EXPECT_GT(after, 0);
    if (summaries.integer(2) == 1) {
      ++unsent;
      EXPECT_EQ(keys, (std::vector<std::string>{"amc", "ep", "otr", "rp", "ust"}));
      EXPECT_EQ(info->retracted, std::vector<std::int64_t>{0});
      EXPECT_EQ(summaries.integer(1), 1);
      EXPECT_EQ(summaries.integer(3), 0);
      EXPECT_LE(after, MessageChanges::second * 120);
    } else {
      ++edited;
      EXPECT_EQ(keys, (std::vector<std::string>{"ec", "otr"}));
      EXPECT_TRUE(info->edited && info->retracted.empty());
      EXPECT_EQ(summaries.integer(1), 0);
      EXPECT_LT(after, MessageChanges::editWindow);
    }
  }
  EXPECT_GT(edited, 10);
  EXPECT_GT(unsent, 2);

  // An inline reply names the root of its thread, a message of its own chat
  // that answers none, and the root's part 0; a plain chain, the row of its
  // chat before it, on most rows.
  const std::regex part("0:0:[1-9][0-9]*");
  int answering = 0;
  auto replies = db.prepare(
      "SELECT m.thread_originator_guid, m.thread_originator_part, j.chat_id FROM message m"
      " JOIN chat_message_join j ON j.message_id = m.ROWID"
      " WHERE m.thread_originator_guid IS NOT NULL");
  while (replies.next()) {
    ++answering;
    const auto root = byGuid.find(replies.bytes(0));
    ASSERT_NE(root, byGuid.end());
    EXPECT_EQ(root->second.chat, replies.integer(2));
    EXPECT_FALSE(root->second.answers);
    EXPECT_TRUE(std::regex_match(replies.bytes(1), part)) << replies.bytes(1);
  }
  EXPECT_GT(answering, 20);
  const auto chains = query(db,
                            "WITH o AS (SELECT m.reply_to_guid AS chained, lag(m.guid) OVER"
                            " (PARTITION BY j.chat_id ORDER BY m.ROWID) AS before FROM message m"
                            " JOIN chat_message_join j ON j.message_id = m.ROWID)"
                            " SELECT sum(chained IS NOT NULL AND chained IS NOT before),"
                            " 100 * count(chained) / count(*) FROM o");
  EXPECT_EQ(chains[0][0], "1:0");
  const int chainedShare = std::stoi(chains[0][1].substr(2));
  EXPECT_GE(chainedShare, 60);
  EXPECT_LE(chainedShare, 80);

  // The user's messages: the few that failed neither sent nor delivered;
  // read times only in one-to-one iMessage chats, after the message.
  EXPECT_EQ(query(db,
                  "SELECT count(*) FROM message m JOIN chat_message_join j"
                  " ON j.message_id = m.ROWID JOIN chat c ON c.ROWID = j.chat_id"
                  " WHERE m.is_from_me = 1 AND (m.error <> 0 AND (m.is_sent OR m.is_delivered)"
                  " OR m.date_read > 0 AND (c.style <> 45 OR m.service <> 'iMessage'"
                  " OR m.date_read < m.date))")[0][0],
            "1:0");

  // What the tool makes of it all: tapbacks on messages, each edit and
  // unsend, and the user's messages in every state.
  const msgbridge::Texts texts = msgbridge::testing::openedAt(home / "Library/Messages/chat.db");
  std::vector<std::int64_t> keys;
  for (const auto& [guid, message] : byGuid) {
    if (message.ordinary) keys.push_back(message.key);
  }
  int reacted = 0, toldEdited = 0, toldUnsent = 0;
  std::map<Delivery, int> states;
  for (const MessageDetail& detail : MessageDetails(texts).of(keys, "")) {
    reacted += detail.reactions.empty() ? 0 : 1;
    toldEdited += detail.edited ? 1 : 0;
    toldUnsent += detail.unsent ? 1 : 0;
    if (detail.status) ++states[*detail.status];
  }
  EXPECT_GT(reacted, 100);
  EXPECT_EQ(toldEdited, edited);
  EXPECT_EQ(toldUnsent, unsent);
  for (const Delivery state :
       {Delivery::failed, Delivery::read, Delivery::delivered, Delivery::sent}) {
    EXPECT_GT(states[state], 0) << static_cast<int>(state);
  }
}

// What a generated home holds: every row of the store's tables, the
// attachments' files, the cards and the manifest.
struct Content {
  std::map<std::string, std::vector<std::vector<std::string>>> tables;
  std::map<std::string, std::string> files, cards;
  std::multimap<std::string, std::string> manifest;
};

Content contentOf(const fs::path& home) {
  Content content;
  Database db = openStore(home);
  for (const char* table : {"message", "chat", "handle", "chat_message_join", "chat_handle_join",
                            "attachment", "message_attachment_join"}) {
    content.tables[table] = query(db, std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
  }
  // A summary as the values its property list holds: each system's writer
  // lays out the same list in bytes of its own.
  const std::string cid =
      "SELECT cid FROM pragma_table_info('message') WHERE name = 'message_summary_info'";
  const std::size_t summary = std::stoul(query(db, cid)[0][0].substr(2));
  for (auto& row : content.tables["message"]) {
    if (!row[summary].starts_with("4:")) continue;
    const std::string bytes = row[summary].substr(2);
    std::ostringstream values;
    if (const auto list = msgbridge::platform::readPropertyList(blobOf(bytes))) {
      msgbridge::platform::PrintTo(*list, &values);
    }
    row[summary] = "list:" + values.str();
  }
  auto bytesOf = [](const fs::path& file) {
    std::ostringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    return bytes.str();
  };
  const fs::path attachments = home / "Library/Messages/Attachments";
  for (const auto& entry : fs::recursive_directory_iterator(attachments)) {
    if (entry.is_regular_file()) {
      content.files[entry.path().lexically_relative(attachments).string()] = bytesOf(entry.path());
    }
  }
  for (const auto& entry : fs::directory_iterator(home / ".local/share/contacts")) {
    content.cards[entry.path().filename().string()] = bytesOf(entry.path());
  }
  content.manifest = manifest(home);
  return content;
}

// FNV-1a over every piece, each after its length: the same on every
// platform, as std::hash is not.
std::uint64_t digest(const Content& content) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&](const std::string& piece) {
    for (char c : std::to_string(piece.size()) + ":" + piece) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
  };
  for (const auto& [table, rows] : content.tables) {
    add(table);
    for (const auto& row : rows) {
      for (const std::string& value : row) add(value);
    }
  }
  for (const auto& files : {content.files, content.cards}) {
    for (const auto& [name, bytes] : files) {
      add(name);
      add(bytes);
    }
  }
  for (const auto& [key, value] : content.manifest) add(key + "=" + value);
  return hash;
}

TEST(GeneratedStore, TheSameSeedAndTimeGiveTheSameHomeWhateverBuiltTheGenerator) {
  TempDir first, second;
  generate(first.path(), "5");
  generate(second.path(), "5");
  const Content content = contentOf(first.path());
  const Content again = contentOf(second.path());
  EXPECT_GT(content.cards.size(), 100u);
  EXPECT_EQ(content.tables, again.tables);
  EXPECT_EQ(content.files, again.files);
  EXPECT_EQ(content.cards, again.cards);
  EXPECT_EQ(content.manifest, again.manifest);
  // The same content every compiler makes: the generator draws its numbers
  // in an order its code fixes, never one a compiler chooses. A change to
  // what it generates changes this too.
  EXPECT_EQ(digest(content), 0x302394813009c63dULL) << std::hex << digest(content);
}

}  // namespace
