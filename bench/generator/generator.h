#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "message_row.h"
#include "options.h"
#include "random.h"
#include "store/filter.h"
#include "store/iso_time.h"
#include "support/database.h"

namespace msgbridge::bench {

// Dates are in nanoseconds since the store's zero (appleEpoch); a
// one-to-one chat has the tool's own style (oneToOne), a group chat this.
inline constexpr std::int64_t nanos = 1000000000;
inline constexpr std::int64_t day = 86400;
inline constexpr std::int64_t groupStyle = 43;

// The people, conversations and messages of the store.

enum class Kind { usPhone, usNational, intlPhone, email, business, shortCode };

struct Person {
  std::string id;  // as the store spells it
  Kind kind;
  std::string first, last;
  std::int64_t imessageHandle = 0, smsHandle = 0;
};

struct Chat {
  std::int64_t style = oneToOne;
  bool sms = false;
  std::vector<std::size_t> people;  // one for a one-to-one chat
  std::string identifier, guid, displayName;
  std::int64_t count = 0;           // messages
  std::int64_t start = 0, end = 0;  // nanoseconds since 2001
  std::int64_t rowid = 0;
  bool heavy = false;  // one of the few conversations with a fixed share
  // Filled while writing messages: the latest rows, for reactions and
  // replies, and how many were written.
  std::array<std::int64_t, 4> recent{};
  std::int64_t written = 0;
};

// A message as drawn: its row and how many files it carries, a link's
// preview among them.
struct DrawnMessage {
  MessageRow row;
  int files = 0;
};

// The statements that write attachments, prepared once for many messages.
struct AttachmentInsert {
  testing::Statement row, join;
};

// Writes a benchmark home. Its steps, each in a file of its own, draw from
// one stream of random numbers in a fixed order, so they run in the order
// run() gives them.
class Generator {
 public:
  explicit Generator(const Options& options)
      : o_(options),
        random_(options.seed * 0x2545F4914F6CDD1DULL + 1),
        key_(scramble(options.seed)) {}

  void run();

 private:
  using Clock = std::chrono::steady_clock;

  void makeChats();
  void planMessages();
  void writeStore();
  void writeChats(testing::Database& db);
  void writeMessages(testing::Database& db, std::size_t from, std::size_t to,
                     bool oneTransactionEach);
  DrawnMessage messageRow(std::size_t index, const Chat& chat);
  static AttachmentInsert prepareAttachments(testing::Database& db);
  void writeAttachments(AttachmentInsert& insert, const DrawnMessage& message, std::size_t index);
  void writeContacts();
  void writeManifest();
  void phase(const char* what, Clock::time_point since) const;

  std::string newPhone(Kind kind);
  std::string randomHex(int groups);
  Bytes randomBytes(std::size_t size);
  std::string text(std::size_t words);
  std::size_t addPerson(Kind kind);

  const Options& o_;
  Random random_;
  std::uint64_t key_;
  std::vector<Person> people_;
  std::unordered_set<std::string> ids_;
  std::vector<Chat> chats_;
  // Messages in date order: (date, chat index).
  std::vector<std::pair<std::int64_t, std::uint32_t>> planned_;
  std::int64_t secondsRows_ = 0;  // the oldest rows, dated in seconds
  std::int64_t attachments_ = 0;  // rows written to `attachment`
  std::filesystem::path store_;
};

}  // namespace msgbridge::bench
