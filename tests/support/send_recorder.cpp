#include "support/send_recorder.h"

#include <sqlite3.h>

#include <chrono>

namespace msgbridge::testing {
namespace {

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

void bind(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}
void bind(sqlite3_stmt* statement, int index, std::int64_t number) {
  sqlite3_bind_int64(statement, index, number);
}

// The statement with its parameters bound from 1 on; empty when it cannot
// be made.
template <typename... Values>
Statement prepare(sqlite3* db, const char* sql, const Values&... values) {
  sqlite3_stmt* made = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &made, nullptr) != SQLITE_OK) return {};
  Statement statement(made);
  int index = 0;
  (bind(made, ++index, values), ...);
  return statement;
}

std::optional<std::int64_t> firstId(const Statement& statement) {
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(statement.get(), 0);
}

// Now as the store counts time: nanoseconds since 2001-01-01T00:00:00Z.
std::int64_t storeNow() {
  using namespace std::chrono;
  const auto sinceUnix = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
  return sinceUnix.count() - std::int64_t{978307200} * 1000000000;
}

bool step(const Statement& statement) {
  return statement && sqlite3_step(statement.get()) == SQLITE_DONE;
}

}  // namespace

void SendRecorder::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SendRecorder::SendRecorder(const std::filesystem::path& store) {
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  db_.reset(db);
  if (opened == SQLITE_OK) sqlite3_busy_timeout(db, 10000);
}

std::optional<std::int64_t> SendRecorder::chatWithGuid(const std::string& guid) {
  return firstId(prepare(db_.get(), "SELECT ROWID FROM chat WHERE guid = ?1", guid));
}

std::optional<std::int64_t> SendRecorder::chatWithPerson(
    const std::string& handle, const std::optional<std::string>& service) {
  if (!service) {
    return firstId(prepare(db_.get(),
                           "SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = ?1"
                           " ORDER BY ROWID DESC LIMIT 1",
                           handle));
  }
  return firstId(prepare(db_.get(),
                         "SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = ?1"
                         " AND (service_name IS 'SMS') = (?2 = 'SMS') ORDER BY ROWID DESC LIMIT 1",
                         handle, *service));
}

bool SendRecorder::record(std::int64_t chat, const std::string& text) {
  if (sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_.get());
    return false;
  }
  const std::int64_t now = storeNow();
  const bool added =
      step(prepare(db_.get(),
                   "INSERT INTO message (guid, text, date, is_from_me, item_type,"
                   " associated_message_type)"
                   " VALUES ('sent-' || lower(hex(randomblob(8))), ?1, ?2, 1, 0, 0)",
                   text, now)) &&
      step(prepare(db_.get(),
                   "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
                   " VALUES (?1, last_insert_rowid(), ?2)",
                   chat, now));
  if (added && sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
    return true;
  }
  error_ = sqlite3_errmsg(db_.get());
  sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

std::string SendRecorder::error() const { return error_; }

}  // namespace msgbridge::testing
