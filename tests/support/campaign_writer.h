#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/store_fixture.h"

namespace msgbridge::testing {

// What happened during a campaign, each entry with its time since the
// start, for the report of a failure. Written from several threads.
class CampaignLog {
 public:
  void add(const std::string& what);
  std::vector<std::string> entries() const;

 private:
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::vector<std::string> entries_;
};

// What a message row is, as the campaign's writer wrote it.
enum class Written {
  ordinary,   // row and chat join in one commit
  lateJoin,   // the row first, its chat join a few ms later
  photo,      // "\uFFFC", joined at once, its attachment landing later
  scheduled,  // from the user, schedule_type 2, dated a second or two ahead
  oldSync,    // dated about a year ago, a new key
  tapback,    // associated_message_type 2000 on an earlier message
};

struct WrittenMessage {
  Written kind = Written::ordinary;
  std::int64_t chat = 0;  // the chat it is (or is to be) joined to
  std::string guid;
  std::string text;
  std::int64_t date = 0;
  bool fromMe = false;
  bool beforeWatch = false;               // written before the first watch started
  std::optional<std::int64_t> target;     // a tapback's message
  bool joined = false, attached = false;  // where its pieces have landed
  bool sent = false;                      // a scheduled message Messages sent
  std::int64_t wholeAt = 0;               // store time its last piece (or its send) was committed
};

struct WrittenChat {
  std::string identifier;
  std::int64_t style = 45;  // 45 one-to-one, 43 a group
};

// Writes a store in WAL mode as Messages does, in random bursts across many
// one-to-one conversations and some group chats: ordinary messages, chat
// joins landing late, photos whose attachment lands late, scheduled
// messages coming due (and marked sent once due), late-synced old messages
// and tapbacks. Between bursts, at random moments, it checkpoints and
// truncates the WAL, deletes and recreates the WAL and its index, replaces
// the store by a copy of itself, or holds the write lock for 1-3 s from a
// second connection: each one to three times in the first three fifths of
// the writing, then once more, the copy first. Every random choice comes
// from the seed. A failing SQLite call stops the writing; failure() then
// says why.
class CampaignWriter {
 public:
  // Makes the store with its chats and some history, in WAL mode.
  CampaignWriter(const std::filesystem::path& store, std::uint64_t seed, CampaignLog& log);
  ~CampaignWriter();
  CampaignWriter(const CampaignWriter&) = delete;
  CampaignWriter& operator=(const CampaignWriter&) = delete;

  // Writes for about the length, on a thread of its own, then lands every
  // piece still due, waits for the scheduled messages to come due and marks
  // them sent, checkpoints the WAL whole and closes its connection.
  void start(std::chrono::milliseconds length);
  // Whether the thread is done; then waits for it.
  bool done() const { return done_.load(); }
  void finish();

  // After finish: what was written, by ROWID.
  const std::map<std::int64_t, WrittenMessage>& messages() const { return messages_; }
  const std::map<std::int64_t, WrittenChat>& chats() const { return chats_; }
  const std::string& failure() const { return failure_; }
  // How often each fault was made, for the report.
  std::string faultCounts() const;

  // The store's rows that the writer wrote, one text a row (chats, then
  // messages with their joins and files), and what the writer expects them
  // to be: the same when nobody else wrote the store.
  static std::vector<std::string> rowsOf(const std::filesystem::path& store);
  std::vector<std::string> expectedRows() const;

 private:
  enum class Fault { checkpoint, recreateWal, copyStore, holdLock };
  struct Piece {  // a join or an attachment, or a scheduled message's send
    std::chrono::steady_clock::time_point due;
    std::int64_t message;
  };

  void write(std::chrono::milliseconds length);
  void burst();
  void idle(std::chrono::milliseconds time);
  void landDue(bool all);
  void one();
  void fault(Fault kind);
  void checkpointWhole();
  void releaseLock();
  std::int64_t add(std::int64_t chat, Written kind);
  std::int64_t chatOf(bool oneToOne);
  std::int64_t newChat(bool oneToOne);

  std::filesystem::path file_;
  CampaignLog& log_;
  std::mt19937_64 random_;
  std::optional<StoreFixture> store_;
  std::map<std::int64_t, WrittenMessage> messages_;
  std::map<std::int64_t, WrittenChat> chats_;
  std::vector<Piece> joins_, attachments_, sends_;
  std::map<Fault, int> faults_;
  std::thread holder_;  // holds the write lock from a connection of its own
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::string failure_;
  std::mutex failureMutex_;
};

}  // namespace msgbridge::testing
