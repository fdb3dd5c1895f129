#include "support/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <utility>

#include "store/filter.h"

namespace msgbridge::testing {

std::int64_t storeTimeNow() {
  const auto sinceUnixEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  return sinceUnixEpoch - static_cast<std::int64_t>(appleEpoch) * 1000000000;
}

namespace {

class Prepared {
 public:
  Prepared(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(db) << "\n" << sql;
    }
  }
  ~Prepared() { sqlite3_finalize(statement_); }
  void text(int index, const std::optional<std::string>& value) {
    if (value) {
      sqlite3_bind_text64(statement_, index, value->data(), value->size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
    }
  }
  void blob(int index, const std::optional<std::vector<std::uint8_t>>& value) {
    if (value) {
      sqlite3_bind_blob64(statement_, index, value->data(), value->size(), SQLITE_TRANSIENT);
    }
  }
  void integer(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  void run(sqlite3* db) {
    if (sqlite3_step(statement_) != SQLITE_DONE) ADD_FAILURE() << "step: " << sqlite3_errmsg(db);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

StoreFixture::StoreFixture(const std::filesystem::path& file, std::string_view schema)
    : file_(file) {
  std::filesystem::create_directories(file.parent_path());
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
  sqlite3_busy_timeout(db_, 10000);
  if (!schema.empty()) exec(schema);
}

StoreFixture StoreFixture::inHome(const std::filesystem::path& home, std::string_view schema) {
  return StoreFixture(home / "Library/Messages/chat.db", schema);
}

StoreFixture::StoreFixture(StoreFixture&& other) noexcept
    : file_(std::move(other.file_)), db_(std::exchange(other.db_, nullptr)) {}

StoreFixture::~StoreFixture() { sqlite3_close_v2(db_); }

void StoreFixture::exec(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "exec failed: " << (error ? error : "?") << "\n" << sql;
  }
  sqlite3_free(error);
}

std::int64_t StoreFixture::addChat(const std::string& identifier, std::int64_t style,
                                   std::optional<std::string> guid) {
  static int made = 0;
  if (!guid) guid = "any;" + std::string(style == 45 ? "-" : "+") + ";" + identifier + "#" +
                    std::to_string(++made);
  Prepared insert(db_, "INSERT INTO chat (guid, style, chat_identifier) VALUES (?1, ?2, ?3)");
  insert.text(1, guid);
  insert.integer(2, style);
  insert.text(3, identifier);
  insert.run(db_);
  return sqlite3_last_insert_rowid(db_);
}

std::int64_t StoreFixture::addMessage(std::int64_t chat, const MessageSpec& message) {
  static int made = 0;
  Prepared insert(db_,
                  "INSERT INTO message (guid, text, attributedBody, date, is_from_me, item_type,"
                  " associated_message_type, cache_has_attachments)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  insert.text(1, "message-" + std::to_string(++made));
  insert.text(2, message.text);
  insert.blob(3, message.body);
  insert.integer(4, message.date);
  insert.integer(5, message.fromMe);
  insert.integer(6, message.itemType);
  insert.integer(7, message.associatedType);
  insert.integer(8, message.attachment);
  insert.run(db_);
  std::int64_t id = sqlite3_last_insert_rowid(db_);
  link(chat, id, message.date);
  return id;
}

void StoreFixture::link(std::int64_t chat, std::int64_t message, std::int64_t date) {
  Prepared insert(db_,
                  "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
                  " VALUES (?1, ?2, ?3)");
  insert.integer(1, chat);
  insert.integer(2, message);
  insert.integer(3, date);
  insert.run(db_);
}

}  // namespace msgbridge::testing
