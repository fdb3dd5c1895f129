// Prints the SQL the tool runs, so that the benchmark's sqlite3 floors run
// exactly the tool's statements and cannot drift from them.
//
//   msgbridge_print_statements NAME
//
// NAME: layout (the layout test's statement, ?1 a table, then the tables one
// a line), recent, threads, read (the statements over the whole
// conversation), threads.chat, read.chat (the walk of one chat), chats (a
// handle's one-to-one chats), machinery (the schema lookup that decides the walk).

#include <cstdio>
#include <string>
#include <string_view>

#include "jobs/statements.h"
#include "store/latest.h"
#include "store/layout.h"

int main(int argc, char** argv) {
  using namespace msgbridge;
  const std::string_view name = argc == 2 ? argv[1] : "";
  std::string sql;
  if (name == "layout") {
    sql = std::string(tableColumnsSql);
    for (const TableColumns& table : knownColumns) sql += "\n" + std::string(table.table);
  } else if (name == "recent") {
    sql = recentStatement();
  } else if (name == "threads") {
    sql = threadsStatements().conversation;
  } else if (name == "threads.chat") {
    sql = threadsStatements().chat;
  } else if (name == "read") {
    sql = readStatements().conversation;
  } else if (name == "read.chat") {
    sql = readStatements().chat;
  } else if (name == "chats") {
    sql = std::string(chatsOfHandleSql);
  } else if (name == "machinery") {
    sql = std::string(joinDatesMachinerySql);
  } else {
    std::fprintf(stderr,
                 "usage: msgbridge_print_statements "
                 "layout|recent|threads|threads.chat|read|read.chat|chats|machinery\n");
    return 2;
  }
  std::printf("%s\n", sql.c_str());
  return 0;
}
