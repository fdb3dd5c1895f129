#include "support/store_lock.h"

namespace msgbridge::testing {

StoreLock::StoreLock(const std::filesystem::path& store, ReaderLock kind,
                     std::chrono::milliseconds hold)
    : db_(store), kind_(kind) {
  db_->exec(kind == ReaderLock::exclusiveTransaction ? "BEGIN EXCLUSIVE"
                                                     : "PRAGMA locking_mode = EXCLUSIVE");
  // A write, so that the lock is one a writer really holds.
  db_->exec(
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
  // holds the file until the connection closes. A commit that fails is
  // rolled back by the close, which lets the lock go all the same.
  if (kind_ == ReaderLock::exclusiveTransaction) {
    try {
      db_->exec("COMMIT");
    } catch (const DatabaseError&) {
    }
  }
  db_.reset();
}

}  // namespace msgbridge::testing
