#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/iso_time.h"
#include "store/texts.h"
#include "support/database.h"
#include "support/store_schema.h"

namespace msgbridge::testing {

// The store in the file, opened as the tool opens it; the test fails unless
// it opens ready.
Texts openedAt(const std::filesystem::path& file);

// One message to put in a fixture store. Dates are store timestamps
// (seconds or nanoseconds since 2001).
struct MessageSpec {
  std::optional<std::string> text;
  std::optional<std::vector<std::uint8_t>> body;  // attributedBody
  std::int64_t date = 0;
  std::int64_t fromMe = 0;
  std::int64_t itemType = 0;
  std::int64_t associatedType = 0;
  std::int64_t attachment = 0;
  std::int64_t scheduleType = 0;  // 2: scheduled to go out at its date
};

// One file of a message to put in a fixture store: its attachment row's
// columns, each NULL when absent. The defaults are a received photo that
// Messages has whole.
struct AttachmentRow {
  std::optional<std::string> filename = "~/Library/Messages/Attachments/ab/11/IMG_0001.heic";
  std::optional<std::string> uti = "public.heic";
  std::optional<std::string> mimeType = "image/heic";
  std::optional<std::int64_t> transferState = 5;
  std::optional<std::string> transferName = "IMG_0001.heic";
  std::optional<std::int64_t> totalBytes = 1843200;
  std::optional<std::int64_t> hideAttachment = 0;
};

// A writable SQLite database for tests, as the Messages app would write it.
// A failed SQLite call throws DatabaseError, which fails the test.
class StoreFixture {
 public:
  // Opens (creating when absent) the database at the path, making the
  // folders on the way, with writes that do not wait for the disk; with a
  // schema, runs it.
  explicit StoreFixture(const std::filesystem::path& file, std::string_view schema = storeSchema);
  // The store of a home folder: home/Library/Messages/chat.db.
  static StoreFixture inHome(const std::filesystem::path& home,
                             std::string_view schema = storeSchema);

  // Runs SQL statements.
  void exec(std::string_view sql) { db_.exec(sql); }

  // Adds a chat and gives its ROWID; the GUID defaults to one made from the
  // identifier and style.
  std::int64_t addChat(const std::string& identifier, std::int64_t style = 45,
                       std::optional<std::string> guid = std::nullopt);
  // Adds a message linked to the chat (message_date equal to date) and gives its ROWID.
  std::int64_t addMessage(std::int64_t chat, const MessageSpec& message);
  // Adds a message joined to no chat yet, as Messages commits a message's
  // row before its chat's join row; gives its ROWID.
  std::int64_t addUnjoined(const MessageSpec& message);
  // Links an existing message to one more chat.
  void link(std::int64_t chat, std::int64_t message, std::int64_t date);
  // Adds a file to an existing message, joined after its others, and marks
  // the message as having files, as Messages' trigger does; gives the
  // attachment's ROWID.
  std::int64_t addAttachment(std::int64_t message, const AttachmentRow& file = {});

  const std::filesystem::path& file() const { return file_; }
  sqlite3* db() const { return db_.handle(); }

 private:
  std::filesystem::path file_;
  Database db_;
};

}  // namespace msgbridge::testing
