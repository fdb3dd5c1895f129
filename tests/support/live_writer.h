#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/database.h"

namespace msgbridge::testing {

// Writes a store continuously, as the Messages app does while the tool reads
// it: a thread with its own connection commits one transaction after another
// until the writer goes. Transaction t (from 1) adds
//   - message 2t - 1 to the one-to-one chat with `steady`, sent by the user
//     when t is odd, and
//   - message 2t, sent by the user, to the one-to-one chat with person((t + 3) / 4),
//     a chat that transaction 4i - 3 makes for person i.
// Message k is dated dateOf(k) and reads "m" followed by k, so any committed
// state is told by its number of transactions alone.
class LiveWriter {
 public:
  static constexpr std::string_view steady = "+15551234567";
  static std::string person(std::int64_t index);
  // Nanoseconds since 2001: one second apart, all within the last day.
  static std::int64_t dateOf(std::int64_t message);
  static std::string textOf(std::int64_t message) { return "m" + std::to_string(message); }
  static std::string guidOf(std::string_view handle) { return "iMessage;-;" + std::string(handle); }

  // Starts writing the store at the path, which must hold the known layout
  // with the chat of `steady` (GUID guidOf(steady)) as its only row, ROWID 1.
  explicit LiveWriter(const std::filesystem::path& store);
  LiveWriter(const LiveWriter&) = delete;
  LiveWriter& operator=(const LiveWriter&) = delete;
  ~LiveWriter();

  // Transactions known to be committed: a reader that starts now sees at least these.
  std::int64_t committed() const { return committed_.load(); }
  // Transactions that may be committed: no reader has seen more.
  std::int64_t begun() const { return begun_.load(); }
  // Whether every transaction so far succeeded.
  bool healthy() const { return healthy_.load(); }

 private:
  void write();

  // Closed when a transaction fails, which rolls back what it wrote.
  std::optional<Database> db_;
  std::atomic<std::int64_t> committed_{0};
  std::atomic<std::int64_t> begun_{0};
  std::atomic<bool> healthy_{true};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace msgbridge::testing
