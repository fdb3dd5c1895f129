#include "support/send_recorder.h"

#include <chrono>

namespace msgbridge::testing {
namespace {

// Now as the store counts time: nanoseconds since 2001-01-01T00:00:00Z.
std::int64_t storeNow() {
  using namespace std::chrono;
  const auto sinceUnix = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
  return sinceUnix.count() - std::int64_t{978307200} * 1000000000;
}

}  // namespace

SendRecorder::SendRecorder(const std::filesystem::path& store) {
  // Only an existing store: one the peer made up would hold no chat anyway.
  if (!std::filesystem::exists(store)) return;
  try {
    db_.emplace(store);
  } catch (const DatabaseError& error) {
    error_ = error.what();
  }
}

std::optional<std::int64_t> SendRecorder::firstId(Statement statement) {
  if (!statement.next()) return std::nullopt;
  return statement.integer(0);
}

std::optional<std::int64_t> SendRecorder::chatWithGuid(const std::string& guid) {
  if (!db_) return std::nullopt;
  try {
    return firstId(
        std::move(db_->prepare("SELECT ROWID FROM chat WHERE guid = :guid").bind(":guid", guid)));
  } catch (const DatabaseError& error) {
    error_ = error.what();
    return std::nullopt;
  }
}

std::optional<std::int64_t> SendRecorder::chatWithPerson(
    const std::string& handle, const std::optional<std::string>& service) {
  if (!db_) return std::nullopt;
  try {
    if (!service) {
      return firstId(std::move(
          db_->prepare("SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = :handle"
                       " ORDER BY ROWID DESC LIMIT 1")
              .bind(":handle", handle)));
    }
    return firstId(std::move(
        db_->prepare("SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = :handle"
                     " AND (service_name IS 'SMS') = (:service = 'SMS')"
                     " ORDER BY ROWID DESC LIMIT 1")
            .bind(":handle", handle)
            .bind(":service", *service)));
  } catch (const DatabaseError& error) {
    error_ = error.what();
    return std::nullopt;
  }
}

bool SendRecorder::record(std::int64_t chat, const std::string& text) {
  if (!db_) return false;
  const std::int64_t now = storeNow();
  try {
    db_->exec("BEGIN IMMEDIATE");
    try {
      db_->prepare(
             "INSERT INTO message (guid, text, date, is_from_me, item_type,"
             " associated_message_type)"
             " VALUES ('sent-' || lower(hex(randomblob(8))), :text, :date, 1, 0, 0)")
          .bind(":text", text)
          .bind(":date", now)
          .run();
      db_->prepare(
             "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
             " VALUES (:chat, last_insert_rowid(), :date)")
          .bind(":chat", chat)
          .bind(":date", now)
          .run();
      db_->exec("COMMIT");
    } catch (const DatabaseError&) {
      db_->exec("ROLLBACK");
      throw;
    }
    return true;
  } catch (const DatabaseError& error) {
    error_ = error.what();
    return false;
  }
}

}  // namespace msgbridge::testing
