#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace msgbridge::testing {

// A SQLite call that failed: what was asked and what the library said. Each
// user turns it into its own failure: a test fails, a tool prints it and
// exits, a fuzzer aborts.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Open {
  create,    // read and write, making the file when it is absent
  readOnly,  // the file must exist; nothing is written
};

class Statement;

// A connection of its own to a database file, for the tests, benchmarks and
// fuzzers (the tool's own is in src/store). Needs no test framework. Every
// call that fails throws DatabaseError. A connection waits up to 10 s for
// another's lock before it fails.
class Database {
 public:
  explicit Database(const std::filesystem::path& file, Open mode = Open::create);
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  ~Database();

  // Runs one or more SQL statements.
  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  // The ROWID of the row this connection inserted last.
  std::int64_t lastRowid() const;
  // Closing leaves a WAL as it is, with no checkpoint, the way a process
  // that was stopped leaves it.
  void keepWalOnClose();

  // For the calls not offered here.
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement whose parameters are bound by name (":date"), never by
// position. A name the statement lacks throws, and so does running it with a
// parameter left unbound: NULL is bound as a value like any other.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  Statement& bind(const char* name, std::int64_t value);
  Statement& bind(const char* name, std::string_view text);
  Statement& bind(const char* name, std::span<const std::uint8_t> blob);
  Statement& bindNull(const char* name);
  // NULL when the value is absent.
  template <typename T>
  Statement& bind(const char* name, const std::optional<T>& value) {
    return value ? bind(name, *value) : bindNull(name);
  }

  // Runs a statement that gives no rows, then makes it ready to run again
  // with its parameters unbound.
  void run();
  // Steps to the next row: false once there is none.
  bool next();
  int columns() const;
  // The row's column: its SQLite type code (1 integer ... 5 NULL), and its
  // bytes as text or blob. Ask for the type first: the bytes of a number
  // are its text, and the value is converted.
  int type(int column) const;
  std::string bytes(int column) const;
  // The column as a 64-bit integer (NULL is 0).
  std::int64_t integer(int column) const;

 private:
  friend class Database;
  Statement(sqlite3* db, sqlite3_stmt* statement);
  // The parameter's index, marked as bound.
  int index(const char* name);
  void requireBound() const;
  [[noreturn]] void fail(const std::string& what) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  // Each parameter's index, by its name (which the statement keeps): the
  // library's own lookup compares every name in turn, on every bind.
  std::unordered_map<std::string_view, int> indexes_;
  std::vector<bool> bound_;  // by index - 1
};

}  // namespace msgbridge::testing
