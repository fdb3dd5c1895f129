// Prints the SQL the tool runs, so that the benchmark's sqlite3 floors run
// exactly the tool's statements and cannot drift from them.
//
//   msgbridge_print_statements NAME
//
// NAME: layout (the layout test's statement, ?1 a table, then the tables one
// a line); recent (the statement over the whole window), recent.chats (the
// way through the chat index), recent.machinery and recent.indexes (its
// schema lookups), recent.above.COLUMN (its store-wide search behind an
// index led by COLUMN); threads, read (the statements over the whole
// conversation), threads.chat, read.chat (the walk of one chat), chats (a
// handle's one-to-one chats), machinery (the schema lookup that decides the
// walk); epoch (the store's zero in Unix seconds).

#include <cstdio>
#include <string>
#include <string_view>

#include "jobs/statements.h"
#include "store/iso_time.h"
#include "store/latest.h"
#include "store/layout.h"
#include "store/recent_chats.h"

int main(int argc, char** argv) {
  using namespace msgbridge;
  const std::string_view name = argc == 2 ? argv[1] : "";
  const LatestMessages threads(ThreadsColumns::list);
  const LatestMessages read(ReadColumns::list);
  const RecentChats recent;
  constexpr std::string_view above = "recent.above.";
  std::string sql;
  if (name == "layout") {
    sql = std::string(tableColumnsSql);
    for (const TableColumns& table : knownColumns) sql += "\n" + std::string(table.table);
  } else if (name == "recent") {
    sql = recent.windowSql();
  } else if (name == "recent.chats") {
    sql = recent.chatsSql();
  } else if (name == "recent.machinery") {
    sql = std::string(RecentChats::machinerySql());
  } else if (name == "recent.indexes") {
    sql = std::string(RecentChats::fromMeIndexesSql());
  } else if (name.starts_with(above) && recent.aboveOneSql(name.substr(above.size())) != nullptr) {
    sql = *recent.aboveOneSql(name.substr(above.size()));
  } else if (name == "threads") {
    sql = threads.conversationSql();
  } else if (name == "threads.chat") {
    sql = threads.chatSql();
  } else if (name == "read") {
    sql = read.conversationSql();
  } else if (name == "read.chat") {
    sql = read.chatSql();
  } else if (name == "chats") {
    sql = read.chatsSql();
  } else if (name == "machinery") {
    sql = std::string(joinDatesMachinerySql);
  } else if (name == "epoch") {
    sql = std::to_string(appleEpoch);
  } else {
    std::fprintf(stderr,
                 "usage: msgbridge_print_statements layout|recent|recent.chats|recent.machinery|"
                 "recent.indexes|recent.above.COLUMN|threads|threads.chat|read|read.chat|chats|"
                 "machinery|epoch\n");
    return 2;
  }
  std::printf("%s\n", sql.c_str());
  return 0;
}
