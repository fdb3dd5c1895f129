#include "support/send_recorder.h"

#include <string_view>
#include <utility>
#include <vector>

#include "store/iso_time.h"

// store/iso_time.h is header-only there (storeNow): the demo's sample peer
// builds this file without the rest of the test support or the tool's
// library.
namespace msgbridge::testing {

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

std::optional<std::int64_t> SendRecorder::chatWithPerson(const std::string& handle,
                                                         const std::optional<std::string>& service,
                                                         const std::string& account) {
  if (!db_) return std::nullopt;
  // The newest one-to-one chat with the handle that also meets the
  // condition, which may name the type (:type) and the account (:account).
  const auto newest = [&](const std::string& condition, const std::string& type) {
    Statement statement =
        db_->prepare("SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = :handle AND " +
                     condition + " ORDER BY ROWID DESC LIMIT 1");
    statement.bind(":handle", handle);
    if (condition.find(":type") != std::string::npos) statement.bind(":type", type);
    if (condition.find(":account") != std::string::npos) statement.bind(":account", account);
    return firstId(std::move(statement));
  };
  // A chat's account is of the chat's service: its name, or without one the
  // GUID's first field, as the tool reads it.
  const std::string chatType = "IFNULL(service_name, substr(guid, 1, instr(guid, ';') - 1))";
  try {
    if (!service) return newest("1", "");
    // As the second handler chooses, for each type in turn (RCS, then SMS):
    // the chat's own account on that type, else the first of that type.
    // Every account counts as enabled, since the store says nothing of it,
    // so the handler's later steps, which take a disabled one, choose
    // nothing more here. Any name but SMS and RCS is iMessage: a chat on
    // neither.
    std::vector<std::string> types = {*service};
    if (*service == "RCS") types.push_back("SMS");
    for (const std::string& type : types) {
      const bool named = type == "SMS" || type == "RCS";
      const std::string ofType =
          named ? chatType + " IS :type" : chatType + " NOT IN ('SMS', 'RCS')";
      if (!account.empty()) {
        if (auto chat = newest("account_id IS :account AND " + ofType, type)) return chat;
      }
      if (auto chat = newest(ofType, type)) return chat;
    }
    return std::nullopt;
  } catch (const DatabaseError& error) {
    error_ = error.what();
    return std::nullopt;
  }
}

std::optional<std::int64_t> SendRecorder::record(std::int64_t chat, const std::string& text) {
  if (!db_) return std::nullopt;
  const std::int64_t now = storeNow();
  try {
    db_->exec("BEGIN IMMEDIATE");
    try {
      db_->prepare(
             "INSERT INTO message (guid, text, date, is_from_me, item_type,"
             " associated_message_type, error, is_sent)"
             " VALUES ('sent-' || lower(hex(randomblob(8))), :text, :date, 1, 0, 0, 0, 0)")
          .bind(":text", text)
          .bind(":date", now)
          .run();
      const std::int64_t message = db_->lastRowid();
      db_->prepare(
             "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
             " VALUES (:chat, :message, :date)")
          .bind(":chat", chat)
          .bind(":message", message)
          .bind(":date", now)
          .run();
      db_->exec("COMMIT");
      return message;
    } catch (const DatabaseError&) {
      db_->exec("ROLLBACK");
      throw;
    }
  } catch (const DatabaseError& error) {
    error_ = error.what();
    return std::nullopt;
  }
}

bool SendRecorder::markSent(std::int64_t message) { return update(message, "is_sent", 1); }

bool SendRecorder::markFailed(std::int64_t message, std::int64_t error) {
  return update(message, "error", error);
}

bool SendRecorder::update(std::int64_t message, std::string_view column, std::int64_t value) {
  if (!db_) return false;
  try {
    db_->prepare("UPDATE message SET " + std::string(column) + " = :value WHERE ROWID = :message")
        .bind(":value", value)
        .bind(":message", message)
        .run();
    return true;
  } catch (const DatabaseError& error) {
    error_ = error.what();
    return false;
  }
}

}  // namespace msgbridge::testing
