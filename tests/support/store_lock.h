#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "support/database.h"

namespace msgbridge::testing {

// A lock on a store that keeps readers out, taken from a connection of its
// own. In WAL mode a writer never blocks readers, so only these two do:
enum class ReaderLock {
  // A store with a rollback journal, in an exclusive transaction: its
  // EXCLUSIVE lock on the database file refuses the SHARED lock every read needs.
  exclusiveTransaction,
  // A WAL store written by a connection in exclusive locking mode: with no
  // shared-memory index it keeps an EXCLUSIVE lock on the database file
  // until the connection closes.
  exclusiveWal,
};

// Takes the lock before the constructor returns and lets it go after the
// given time, from a thread, or when it goes, whichever is sooner.
class StoreLock {
 public:
  StoreLock(const std::filesystem::path& store, ReaderLock kind, std::chrono::milliseconds hold);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

 private:
  void release();

  std::optional<Database> db_;
  ReaderLock kind_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool going_ = false;
  std::thread thread_;
};

}  // namespace msgbridge::testing
