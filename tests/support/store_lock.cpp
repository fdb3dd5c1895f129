#include "support/store_lock.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace msgbridge::testing {
namespace {

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(std::string("store lock: ") + sql + ": " + message);
  }
}

}  // namespace

StoreLock::StoreLock(const std::filesystem::path& store, ReaderLock kind,
                     std::chrono::milliseconds hold)
    : kind_(kind) {
  if (sqlite3_open(store.c_str(), &db_) != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + store.string());
  }
  sqlite3_busy_timeout(db_, 10000);
  exec(db_, kind == ReaderLock::exclusiveTransaction ? "BEGIN EXCLUSIVE"
                                                     : "PRAGMA locking_mode = EXCLUSIVE");
  // A write, so that the lock is one a writer really holds.
  exec(db_,
       "INSERT INTO chat (guid, style, chat_identifier) VALUES ('lock-' || random(), 43, 'lock')");
  thread_ = std::thread([this, hold] {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, hold, [this] { return going_; });
    release();
  });
}

StoreLock::~StoreLock() {
  {
    std::lock_guard lock(mutex_);
    going_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreLock::release() {
  // An exclusive transaction ends with its commit; exclusive locking mode
  // holds the file until the connection closes.
  if (kind_ == ReaderLock::exclusiveTransaction) {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace msgbridge::testing
