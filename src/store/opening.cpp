#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "app/stop.h"
#include "platform/home.h"
#include "platform/unique_fd.h"
#include "store/layout.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

// How long a statement waits for a lock the Messages app holds while writing.
constexpr int busyTimeoutMs = 3000;

constexpr std::string_view tableColumnsSql = "SELECT name FROM pragma_table_info(?1)";

// Whether the table has every column the jobs name; letter case counts.
bool hasColumns(const Texts& texts, const TableColumns& table) {
  std::optional<Rows> rows = texts.rows(tableColumnsSql, {std::string(table.table)});
  if (!rows) return false;
  std::set<std::string, std::less<>> present;
  for (const Row& row : *rows) {
    if (const auto* name = column<std::string>(row, 0)) present.insert(*name);
  }
  return std::all_of(table.columns.begin(), table.columns.end(),
                     [&](std::string_view name) { return present.contains(name); });
}

}  // namespace

std::string storePath() { return platform::homeDirectory() + "/Library/Messages/chat.db"; }

Texts::Opened Texts::open() { return openAt(storePath()); }

Texts::Opened Texts::openAt(const std::string& path) {
  // The probe tells a store that is not there from one that may not be read,
  // which the database library does not. It must not wait: opening a FIFO for
  // reading blocks until a writer comes, which may be never.
  platform::UniqueFd probe(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!probe) return {errno == ENOENT ? Access::noMessages : Access::needsAccess, {}};
  // Only a regular file can be a store. The library refuses a folder itself,
  // but would open a FIFO without the flag above and wait forever.
  struct stat status {};
  if (::fstat(probe.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return {Access::needsAccess, {}};
  }
  probe.reset();

  sqlite3* db = nullptr;
  int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  Texts texts(db);  // owns the handle from here, even when opening failed
  if (opened != SQLITE_OK || db == nullptr) return {Access::needsAccess, {}};
  sqlite3_busy_timeout(db, busyTimeoutMs);

  for (const TableColumns& table : knownColumns) {
    if (!hasColumns(texts, table)) return {Access::unknownFormat, {}};
  }
  return {Access::ready, std::move(texts)};
}

Texts Texts::ready() {
  Opened opened = open();
  switch (opened.access) {
    case Access::ready:
      return std::move(*opened.texts);
    case Access::needsAccess:
      stop(Stop::needsAccess);
    case Access::noMessages:
      stop(Stop::noMessages);
    case Access::unknownFormat:
      break;
  }
  stop(Stop::unknownFormat);
}

}  // namespace msgbridge
