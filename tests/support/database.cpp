#include "support/database.h"

#include <sqlite3.h>

#include <utility>

namespace msgbridge::testing {
namespace {

// Enough of a failed statement to find it again.
std::string excerpt(std::string_view sql) {
  return std::string(sql.substr(0, 200)) + (sql.size() > 200 ? "..." : "");
}

}  // namespace

Database::Database(const std::filesystem::path& file, Open mode) {
  const int flags =
      mode == Open::create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A handle comes back even from a failed open, to say why and to be closed.
    const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw DatabaseError("cannot open " + file.string() + ": " + why);
  }
  db_ = db;
  sqlite3_busy_timeout(db_, 10000);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  std::swap(db_, other.db_);
  return *this;
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::exec(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError("SQL failed: " + why + "\n  in: " + excerpt(sql));
  }
}

Statement Database::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    throw DatabaseError(std::string("cannot prepare: ") + sqlite3_errmsg(db_) +
                        "\n  in: " + excerpt(sql));
  }
  return Statement(db_, statement);
}

std::int64_t Database::lastRowid() const { return sqlite3_last_insert_rowid(db_); }

void Database::keepWalOnClose() {
  int on = 1;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &on);
}

Statement::Statement(sqlite3* db, sqlite3_stmt* statement)
    : db_(db),
      statement_(statement),
      bound_(static_cast<std::size_t>(sqlite3_bind_parameter_count(statement))) {
  for (int at = 1; at <= static_cast<int>(bound_.size()); ++at) {
    // Nameless parameters (?, ?1) have no name, and cannot be bound here.
    if (const char* name = sqlite3_bind_parameter_name(statement, at)) indexes_.emplace(name, at);
  }
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      statement_(std::exchange(other.statement_, nullptr)),
      indexes_(std::move(other.indexes_)),
      bound_(std::move(other.bound_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  std::swap(db_, other.db_);
  std::swap(statement_, other.statement_);
  std::swap(indexes_, other.indexes_);
  std::swap(bound_, other.bound_);
  return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

int Statement::index(const char* name) {
  const auto found = indexes_.find(name);
  if (found == indexes_.end()) {
    throw DatabaseError(std::string("no parameter ") + name +
                        " in: " + excerpt(sqlite3_sql(statement_)));
  }
  bound_[static_cast<std::size_t>(found->second - 1)] = true;
  return found->second;
}

// A parameter forgotten would be NULL without a word.
void Statement::requireBound() const {
  for (std::size_t i = 0; i < bound_.size(); ++i) {
    if (!bound_[i]) {
      const char* name = sqlite3_bind_parameter_name(statement_, static_cast<int>(i + 1));
      throw DatabaseError(std::string("parameter ") + (name != nullptr ? name : "?") +
                          " left unbound in: " + excerpt(sqlite3_sql(statement_)));
    }
  }
}

void Statement::fail(const std::string& what) const {
  throw DatabaseError(what + ": " + sqlite3_errmsg(db_) +
                      "\n  in: " + excerpt(sqlite3_sql(statement_)));
}

Statement& Statement::bind(const char* name, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index(name), value) != SQLITE_OK) fail(name);
  return *this;
}

Statement& Statement::bind(const char* name, std::string_view text) {
  // The library copies the bytes before it returns, so the caller's may go at once.
  if (sqlite3_bind_text64(statement_, index(name), text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    fail(name);
  }
  return *this;
}

Statement& Statement::bind(const char* name, std::span<const std::uint8_t> blob) {
  if (sqlite3_bind_blob64(statement_, index(name), blob.data(), blob.size(), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    fail(name);
  }
  return *this;
}

Statement& Statement::bindNull(const char* name) {
  if (sqlite3_bind_null(statement_, index(name)) != SQLITE_OK) fail(name);
  return *this;
}

void Statement::run() {
  requireBound();
  const int stepped = sqlite3_step(statement_);
  if (stepped == SQLITE_ROW) fail("gives rows");
  if (stepped != SQLITE_DONE) fail("statement failed");
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  bound_.assign(bound_.size(), false);
}

bool Statement::next() {
  requireBound();
  const int stepped = sqlite3_step(statement_);
  if (stepped == SQLITE_ROW) return true;
  if (stepped != SQLITE_DONE) fail("statement failed");
  return false;
}

int Statement::columns() const { return sqlite3_column_count(statement_); }

int Statement::type(int column) const { return sqlite3_column_type(statement_, column); }

std::string Statement::bytes(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

}  // namespace msgbridge::testing
