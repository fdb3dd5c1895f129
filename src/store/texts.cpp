#include "store/texts.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

#include "app/stop.h"
#include "store/layout.h"
#include "text/utf8.h"

namespace msgbridge {
namespace {

// Bound text is copied by the library before the bind returns, so the
// caller's buffer may go at once.
const sqlite3_destructor_type transient = SQLITE_TRANSIENT;

// A prepared statement, finalised exactly once whichever way its call ends.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

// Binds one argument to its parameter; false for a kind that cannot be bound.
// Bind results are not looked at: an argument past the last parameter is
// dropped, and a parameter left without one reads as NULL.
bool bind(sqlite3_stmt* statement, int index, const Arg& arg) {
  if (const auto* text = std::get_if<std::string>(&arg)) {
    // The full length, not up to a zero character: a text holding U+0000
    // must match only itself, never the shorter text before it.
    sqlite3_bind_text64(statement, index, text->data(), text->size(), transient, SQLITE_UTF8);
    return true;
  }
  if (const auto* number = std::get_if<std::int64_t>(&arg)) {
    sqlite3_bind_int64(statement, index, *number);
    return true;
  }
  return false;
}

Value entry(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return std::int64_t{sqlite3_column_int64(statement, index)};
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      if (text == nullptr) return {};  // the library ran out of memory
      // A stored text ends at its first zero byte.
      std::string_view bytes(text, ::strnlen(text, static_cast<std::size_t>(
                                                       sqlite3_column_bytes(statement, index))));
      return repairUtf8(bytes);
    }
    case SQLITE_BLOB: {
      int size = sqlite3_column_bytes(statement, index);
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
      if (data == nullptr || size <= 0) return {};
      return Bytes(data, data + size);
    }
    default:  // NULL and floating-point values carry nothing the jobs use
      return {};
  }
}

}  // namespace

Texts::Failure Texts::failureOf(int code) {
  switch (code & 0xff) {  // any extended code of these
    case SQLITE_AUTH:     // current macOS, to a process without Full Disk Access
    case SQLITE_PERM:
      return Texts::Failure::refused;
    // A file the library could not open or read: a refusal by the system
    // (older systems, a -wal or -shm that may not be opened), or a file that
    // is damaged, of another WAL version, or on a failing disk. The library
    // does not tell which: only the files themselves can.
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
      return Texts::Failure::unopened;
    default:
      return Texts::Failure::other;
  }
}

void Texts::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Texts::Texts(sqlite3* db) : db_(db) {}
Texts::Texts(Texts&&) noexcept = default;
Texts& Texts::operator=(Texts&&) noexcept = default;
Texts::~Texts() = default;

std::optional<Rows> Texts::rows(std::string_view sql, const Args& args) const {
  return run(sql, args).rows;
}

Texts::Ran Texts::run(std::string_view sql, const Args& args) const {
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  sqlite3_stmt* prepared = nullptr;
  // Preparing reads the schema, so a store that may not be read fails here.
  if (int code = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &prepared,
                                    nullptr);
      code != SQLITE_OK) {
    return {std::nullopt, failureOf(code)};
  }
  if (prepared == nullptr) return {};  // no statement in the text
  Statement statement(prepared);

  for (std::size_t k = 0; k < args.size(); ++k) {
    if (!bind(statement.get(), static_cast<int>(k + 1), args[k])) return {};
  }

  Rows result;
  for (;;) {
    int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) return {std::move(result)};
    // Rows already read are dropped. The code is taken here, before the
    // statement is finalised.
    if (step != SQLITE_ROW) return {std::nullopt, failureOf(step)};
    int columns = sqlite3_column_count(statement.get());
    Row& row = result.emplace_back();
    row.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back(entry(statement.get(), i));
  }
}

Texts::Columns Texts::namesOf(const Rows& rows) {
  Columns names;
  for (const Row& row : rows) {
    if (const auto* name = column<std::string>(row, 0)) names.insert(*name);
  }
  return names;
}

const Texts::Columns* Texts::columnsOf(std::string_view table) const {
  if (const auto known = columns_.find(table); known != columns_.end()) return &known->second;
  const std::optional<Rows> rows = this->rows(tableColumnsSql, {std::string(table)});
  if (!rows) return nullptr;
  return &columns_.emplace(std::string(table), namesOf(*rows)).first->second;
}

Rows Texts::must(std::string_view sql, const Args& args) const {
  std::optional<Rows> result = rows(sql, args);
  if (!result) stop(Stop::unknownFormat);
  return std::move(*result);
}

}  // namespace msgbridge
