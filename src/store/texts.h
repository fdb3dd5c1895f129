#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "store/value.h"

struct sqlite3;

namespace msgbridge {

// How opening the store went.
enum class Access {
  ready,          // it opened read-only and has every known table and column
  needsAccess,    // it exists, but this process may not read it or its files
  noMessages,     // there is no file at the store path
  unknownFormat,  // it opened, but its tables or columns are not the known ones, or testing
                  // them failed otherwise (not a database, a damaged one, a lock held too long)
};

// The Messages store, open read-only. Made only by opening; holds its
// connection for as long as it lives (a run keeps it until the process ends).
class Texts {
 public:
  struct Opened;

  // Opens the store under the home directory and tests its layout. Never ends
  // the run. Gives needsAccess when the system refuses this process the
  // store: its probe or the database library's open of the file fails with
  // EPERM or EACCES, or the library reports authorization or permission
  // denied (how current macOS meets a process without Full Disk Access), or
  // a file it cannot open or read (the database, its -wal or its -shm) that
  // the process itself, trying each read-only right after, is refused with
  // EPERM or EACCES. Any other failure of opening or of the layout
  // statements (a damaged store, a WAL of another version, a failing disk,
  // a lock held past the time-out) gives unknownFormat.
  [[nodiscard]] static Opened open();
  // The same for a store at any path.
  [[nodiscard]] static Opened openAt(const std::string& path);
  // Opens the store; on any outcome but ready ends the run with needsAccess,
  // noMessages or unknownFormat.
  static Texts ready();

  // Runs one statement with positional arguments (the first fills ?1) and
  // gives every row, or nothing when preparing, binding or any step fails.
  // Each call prepares and finalises its own statement.
  [[nodiscard]] std::optional<Rows> rows(std::string_view sql, const Args& args = {}) const;
  // From the next statement on, reads the store's pages through a read-only
  // memory map of the file rather than with read calls into a page cache of
  // the connection's own (see opening.cpp for why that is safe while
  // Messages writes). A map spares statements that visit the same pages
  // again and again most of their time, but costs those that visit each
  // page once more than it saves: the ways to fetch decide.
  void mapPages();
  // From the next statement on, keeps only a few dozen pages in the
  // connection's page cache, reusing the memory of the least recently used.
  // Each page more is memory this fresh process must first fault in, which
  // costs more than reading the page again: a run that reads each page about
  // once is faster with few, one that visits many pages again and again
  // slower. The jobs decide.
  void keepFewPages();

  // As rows, but a failing statement ends the run with unknownFormat.
  Rows must(std::string_view sql, const Args& args = {}) const;

  using Columns = std::set<std::string, std::less<>>;
  // The names of the table's columns (none for a table that does not
  // exist), kept as long as the connection, or null when the lookup fails.
  // Read once a connection: the layout test reads the known tables', and
  // the ways to fetch, made once a run, ask for them again.
  [[nodiscard]] const Columns* columnsOf(std::string_view table) const;

  Texts(Texts&&) noexcept;
  Texts& operator=(Texts&&) noexcept;
  ~Texts();

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  // Why a library call failed, by its result code: the system refused this
  // process the store; one of the store's files could not be opened or read,
  // which only the files themselves can tell a refusal from damage; or
  // anything else (a damaged store, a lock held past the time-out, a
  // statement or argument the library rejects).
  enum class Failure { refused, unopened, other };
  struct Ran {
    std::optional<Rows> rows;          // as rows() gives them
    Failure failure = Failure::other;  // says something only when rows is absent
  };

  explicit Texts(sqlite3* db);
  // As rows, telling a refusal from other failures by the library's code
  // where the statement failed.
  [[nodiscard]] Ran run(std::string_view sql, const Args& args) const;
  // What a library call's failing result code says.
  static Failure failureOf(int code);
  // The outcome of opening for a connection to the store at the path that
  // opened: ready, or why not.
  [[nodiscard]] Access testLayout(const std::string& path) const;
  // What a failure of opening or of a layout statement says of the store at
  // the path.
  [[nodiscard]] static Access accessAfter(Failure failure, const std::string& path);
  // The column names of table info rows (tableColumnsSql's).
  static Columns namesOf(const Rows& rows);
  std::unique_ptr<sqlite3, Close> db_;
  mutable std::map<std::string, Columns, std::less<>> columns_;
};

struct Texts::Opened {
  Access access;
  std::optional<Texts> texts;  // present exactly when access is ready
};

// The store's path: the home directory followed by "/Library/Messages/chat.db".
std::string storePath();

}  // namespace msgbridge
