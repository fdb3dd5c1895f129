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
#include "store/mapped_faults.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

// How long a statement waits for a lock the Messages app holds while writing.
constexpr int busyTimeoutMs = 3000;

// A mapped connection maps the whole store, as far as SQLite allows (it caps
// the size at its own build's limit, 2 GiB by default; pages past that are
// read as usual).
//
// Why reading through a map is safe while Messages writes, checkpoints and
// even shrinks the file: touching a mapped page past the file's end raises
// SIGBUS, not an error, so the file must never shrink below a page that a
// statement may touch. The store is in WAL mode, and the database file
// changes only when a checkpoint copies pages back from the WAL, then
// truncates the file to the size of the newest snapshot (after auto-vacuum
// or VACUUM freed pages). A checkpoint copies only frames that no reader
// still needs: it cannot pass a reader's read mark, and it truncates only
// once every frame is copied, which an active read transaction on an older
// snapshot prevents (one that reads the file alone, read mark 0, blocks
// copying altogether). A reader on the newest snapshot touches no page past
// that snapshot's size, which is all the file keeps. Between statements the
// file may shrink under the map; the next read transaction either sees the
// same snapshot (and its pages are all still there) or a changed WAL, and
// then drops the map and maps the file anew at its current size. TRUNCATE
// and RESTART checkpoints reset the WAL only while no reader uses it, and
// WAL frames are read with read calls, never mapped. Anything else that
// shrinks the file (a rollback journal, another program truncating it) needs
// a lock that a reader's shared lock holds off, or is no SQLite at all.
//
// What remains, a failing disk under a mapped page or a file cut short by
// something that is not SQLite, faults with SIGBUS where a read call would
// have failed; the run then ends with status 6 all the same (mapped_faults.h).
constexpr std::string_view mappedSql = "PRAGMA mmap_size=2147418112";
// Enough for every statement's path from the root of each tree it walks to
// a leaf, several times over.
constexpr std::string_view fewPagesSql = "PRAGMA cache_size=64";

// Whether the table's column names hold every column the jobs name; letter
// case counts.
bool hasColumns(const Texts::Columns& present, const TableColumns& table) {
  return std::all_of(table.columns.begin(), table.columns.end(),
                     [&](std::string_view name) { return present.contains(name); });
}

// Whether the system refuses this process one of the store's files: the
// database, or its -wal or -shm where they exist, opened read-only here as
// the library would, fails with EPERM or EACCES. Asked of the files
// themselves, right after the library failed on one of them, since the
// library does not keep why: its record of the system's error number is
// whatever errno held when it last noted one, possibly from another call.
bool filesRefused(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    platform::UniqueFd file(
        ::open((path + suffix).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file && (errno == EPERM || errno == EACCES)) return true;
  }
  return false;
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
  if (opened != SQLITE_OK) return {accessAfter(failureOf(opened), path), {}};
  if (db == nullptr) return {Access::unknownFormat, {}};  // the library ran out of memory
  sqlite3_busy_timeout(db, busyTimeoutMs);

  const Access access = texts.testLayout(path);
  if (access != Access::ready) return {access, {}};
  return {access, std::move(texts)};
}

Access Texts::testLayout(const std::string& path) const {
  for (const TableColumns& table : knownColumns) {
    Ran columns = run(tableColumnsSql, {std::string(table.table)});
    // The library opens the -wal and -shm only at the first statement, and
    // current macOS refuses a process without Full Disk Access there too,
    // rather than when the database is opened: a refusal here is missing
    // access, not an unknown layout.
    if (!columns.rows) return accessAfter(columns.failure, path);
    Columns names = namesOf(*columns.rows);
    if (!hasColumns(names, table)) return Access::unknownFormat;
    columns_.insert_or_assign(std::string(table.table), std::move(names));
  }
  return Access::ready;
}

Access Texts::accessAfter(Failure failure, const std::string& path) {
  switch (failure) {
    case Failure::refused:
      return Access::needsAccess;
    case Failure::unopened:
      return filesRefused(path) ? Access::needsAccess : Access::unknownFormat;
    case Failure::other:
      break;
  }
  return Access::unknownFormat;
}

void Texts::mapPages() {
  endRunOnMappedFault();
  // A setting of the connection only: it reads nothing, takes effect from the
  // next statement, and a library built without memory maps ignores it.
  sqlite3_exec(db_.get(), mappedSql.data(), nullptr, nullptr, nullptr);
}

void Texts::keepFewPages() {
  // A setting of the connection only, as for the map.
  sqlite3_exec(db_.get(), fewPagesSql.data(), nullptr, nullptr, nullptr);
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
