#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// When releases of Messages began to record what the rows hold (dates as
// above, at their release): inline replies (macOS 11), plain chains left
// out of most of the user's own rows (2021), edits and unsends (macOS 13),
// emoji and sticker tapbacks (macOS 15).
inline constexpr std::int64_t inlineRepliesBegan = 626832000 * nanos;
inline constexpr std::int64_t fewerChainsBegan = 631152000 * nanos;
inline constexpr std::int64_t editsBegan = 688262400 * nanos;
inline constexpr std::int64_t emojiTapbacksBegan = 748137600 * nanos;

// The people, conversations and messages of the store.

enum class Kind { usPhone, usNational, intlPhone, email, business, shortCode };

struct Person {
  std::string id;  // as the store spells it
  Kind kind;
  std::string first, last;
  std::int64_t imessageHandle = 0, smsHandle = 0;
};

// The length of a text in UTF-16 code units, as Messages counts a part's.
inline std::int32_t utf16Length(std::string_view text) {
  std::int32_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// An ordinary message of a chat, as a tapback or an inline reply points at
// it: its body parts (its files, then its text where it has one) and the
// UTF-16 length of its text; for a reply, the root of its thread.
struct Target {
  std::int64_t rowid = 0;
  std::int64_t root = 0;        // 0: it answers none
  std::int32_t rootLength = 0;  // the length of the root's part 0
  std::int32_t length = 0;
  std::int16_t parts = 1, files = 0;
  bool balloon = false;  // a link's preview: tapbacks point at it as "bp:"
};

// Who wrote a row: the user, or one person of the chat.
struct Sender {
  bool fromMe = false;
  std::size_t person = 0;
};

// A tapback live in a chat, for a later row of its sender to replace or
// remove.
struct Tapback {
  std::string target;  // associated_message_guid
  std::int64_t type = 2000;
  std::int64_t length = 0;  // associated_message_range_length
  Sender sender;
  std::string emoji;  // of an emoji tapback
};

struct Chat {
  std::int64_t style = oneToOne;
  bool sms = false;
  std::vector<std::size_t> people;  // one for a one-to-one chat
  std::string identifier, guid, displayName;
  std::int64_t count = 0;           // messages
  std::int64_t start = 0, end = 0;  // nanoseconds since 2001
  std::int64_t rowid = 0;
  bool heavy = false;         // one of the few conversations with a fixed share
  bool readReceipts = false;  // the person sends read receipts
  // Filled while writing messages: the latest row, the messages tapbacks
  // and replies point at, the latest tapbacks, the user's latest message
  // not read yet where the person sends read receipts (its key and date),
  // and how many rows were written.
  std::int64_t previous = 0;
  std::vector<Target> targets;
  std::vector<Tapback> tapbacks;
  std::int64_t unread = 0, unreadDate = 0;
  std::int64_t written = 0;
};

// A message as drawn: its row and how many files it carries, a link's
// preview or a sticker among them; and where it tells that the person read
// the user's message before it, that message's key and date_read.
struct DrawnMessage {
  MessageRow row;
  int files = 0;
  bool sticker = false;
  std::int64_t readEarlier = 0, readAt = 0;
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
  DrawnMessage messageRow(std::size_t index, Chat& chat);
  std::optional<Target> pickTarget(const Chat& chat);
  bool drawTapback(Chat& chat, std::int64_t when, bool seconds, Sender& sender, DrawnMessage& drawn,
                   std::string& body);
  void editOrUnsend(DrawnMessage& drawn, const std::string& body, std::int64_t when);
  void addReceipts(Chat& chat, DrawnMessage& drawn, std::int64_t when, bool seconds);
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
