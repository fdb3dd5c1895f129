// Prints the SQL the tool runs, so that the benchmark's sqlite3 floors run
// exactly the tool's statements and cannot drift from them.
//
//   msgbridge_print_statements NAME [STORE]
//
// NAME: layout (the layout test's statement, ?1 a table, then the tables one
// a line); recent (the statement over the whole window), recent.chats (the
// way through the chat index), recent.machinery and recent.indexes (its
// schema lookups), recent.above.COLUMN (its store-wide search behind an
// index led by COLUMN), recent.stepped (the leading columns it knows how to
// step through, preferred first), recent.window (how far back it reaches,
// in seconds); threads, read (the statements over the whole
// conversation), threads.chat, read.chat (the walk of one chat), chats (a
// handle's one-to-one chats), machinery (the schema lookup that decides the
// walk); read.before, read.chat.before (a page back, both ways), read.since,
// read.due (catching up: recorded since, scheduled and come due), newest (the newest key a page
// keeps), read.files (the attachments of a page of 41 messages); epoch (the store's zero in Unix
// seconds). The details of a page: read.byguid.N (the messages of N guids, for inline replies)
// and, as the columns of the store at STORE decide them, read.columns.N (the details' own columns
// of N messages), read.reactions.N (the tapbacks on N target texts), read.tapbacks (one chat's
// tapbacks recorded since), read.changed (one chat's messages changed since), and
// read.before.details, read.chat.before.details (a page read with its details' columns).

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/select_lists.h"
#include "store/chat_walk.h"
#include "store/iso_time.h"
#include "store/latest_messages.h"
#include "store/layout.h"
#include "store/message_attachments.h"
#include "store/message_changes.h"
#include "store/message_details.h"
#include "store/messages_by_guid.h"
#include "store/newest_key.h"
#include "store/page_statements.h"
#include "store/recent_chats.h"
#include "store/store_continuity.h"
#include "store/whole_messages.h"

namespace {

// The count after a name's prefix ("read.reactions.120"), or nothing.
std::optional<std::size_t> countAfter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size() || n == 0) return std::nullopt;
  return n;
}

// The store the statements of details are made for.
std::optional<msgbridge::Texts> storeAt(int argc, char** argv) {
  if (argc != 3) return std::nullopt;
  msgbridge::Texts::Opened opened = msgbridge::Texts::openAt(argv[2]);
  return std::move(opened.texts);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace msgbridge;
  const std::string_view name = argc == 2 || argc == 3 ? argv[1] : "";
  constexpr std::string_view columnsOf = "read.columns.", reactionsOn = "read.reactions.",
                             byGuid = "read.byguid.";
  const bool ofStore = name.starts_with(columnsOf) || name.starts_with(reactionsOn) ||
                       name == "read.tapbacks" || name == "read.changed" ||
                       name.ends_with(".details");
  const std::optional<Texts> store = ofStore ? storeAt(argc, argv) : std::nullopt;
  if (ofStore && !store) {
    std::fprintf(stderr, "msgbridge_print_statements: %s needs a store it can open\n",
                 std::string(name).c_str());
    return 2;
  }
  // As for a store of a current macOS, which records scheduled messages.
  const LatestStatements threads(ThreadsColumns::list, Scheduling::recorded);
  const LatestStatements read(ReadColumns::list, Scheduling::recorded);
  const RecentStatements recent(Scheduling::recorded);
  const std::string unwhole = WholeMessages::notWholeSql(true);
  const PageStatements pages(ReadColumns::list, Scheduling::recorded,
                             WholeMessages::andWholeSql(true));
  constexpr std::string_view above = "recent.above.";
  std::string sql;
  if (name == "layout") {
    sql = std::string(tableColumnsSql);
    for (const TableColumns& table : knownColumns) sql += "\n" + std::string(table.table);
  } else if (name == "recent") {
    sql = recent.window;
  } else if (name == "recent.chats") {
    sql = recent.chats;
  } else if (name == "recent.machinery") {
    sql = RecentStatements::joinIndexAndFromMeType;
  } else if (name == "recent.indexes") {
    sql = std::string(RecentStatements::fromMeIndexes);
  } else if (name == "recent.stepped") {
    for (const std::string_view column : RecentStatements::steppedColumns) {
      sql += (sql.empty() ? "" : " ") + std::string(column);
    }
  } else if (name == "recent.window") {
    sql = std::to_string(std::chrono::seconds(recentWindow).count());
  } else if (name.starts_with(above)) {
    sql = RecentStatements::aboveOne(name.substr(above.size()));
  } else if (name == "threads") {
    sql = threads.conversation;
  } else if (name == "threads.chat") {
    sql = threads.chat;
  } else if (name == "read") {
    sql = read.conversation;
  } else if (name == "read.chat") {
    sql = read.chat;
  } else if (name == "read.before") {
    sql = pages.conversationBefore;
  } else if (name == "read.chat.before") {
    sql = pages.chatBefore;
  } else if (name == "read.since") {
    sql = pages.joinedSince;
  } else if (name == "read.due") {
    sql = pages.dueSince;
  } else if (name == "read.held") {
    sql = pages.heldWhole;
  } else if (name == "read.unwhole") {
    sql = unwhole;
  } else if (name == "highwater") {
    sql = std::string(highWaterSql);
  } else if (name == "anchor") {
    sql = std::string(guidOfKeySql);
  } else if (name == "read.files") {
    sql = messageAttachmentsSql(41);
  } else if (name == "newest") {
    sql = std::string(newestKeySql);
  } else if (name == "chats") {
    sql = handleChatsSql;
  } else if (name == "machinery") {
    sql = joinTriggerAndIndexSql;
  } else if (const std::optional<std::size_t> n = countAfter(name, byGuid)) {
    sql = messagesByGuidSql(*n);
  } else if (const std::optional<std::size_t> n = countAfter(name, columnsOf); n && store) {
    sql = MessageDetails(*store).columnsSql(*n);
  } else if (const std::optional<std::size_t> n = countAfter(name, reactionsOn); n && store) {
    sql = MessageDetails(*store).reactionsSql(*n);
  } else if ((name == "read.before.details" || name == "read.chat.before.details") && store) {
    const PageStatements detailed(
        std::string(ReadColumns::list) + ", " + MessageDetails(*store).columnsList(),
        Scheduling::recorded, WholeMessages::andWholeSql(true));
    sql = name == "read.before.details" ? detailed.conversationBefore : detailed.chatBefore;
  } else if (name == "read.tapbacks" && store) {
    sql = MessageChanges(*store).tapbacksSql();
  } else if (name == "read.changed" && store) {
    sql = MessageChanges(*store).changedSql();
  } else if (name == "epoch") {
    sql = std::to_string(appleEpoch);
  } else {
    std::fprintf(stderr,
                 "usage: msgbridge_print_statements layout|recent|recent.chats|recent.machinery|"
                 "recent.indexes|recent.stepped|recent.window|recent.above.COLUMN|threads|"
                 "threads.chat|read|read.chat|read.before|read.chat.before|read.since|read.due|"
                 "read.held|read.unwhole|read.files|newest|highwater|anchor|chats|"
                 "machinery|epoch|read.byguid.N\n"
                 "       msgbridge_print_statements read.columns.N|read.reactions.N|"
                 "read.tapbacks|read.changed STORE\n");
    return 2;
  }
  std::printf("%s\n", sql.c_str());
  return 0;
}
