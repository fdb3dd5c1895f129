#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/database.h"

namespace msgbridge::testing {

// Writes in a home's store what Messages writes there when it sends: at
// once an outgoing ordinary message, dated now, in the chat the text went
// to, still being sent (is_sent 0, error 0); then, once Messages knows, that
// it was sent (is_sent 1) or failed (a non-zero error).
// Through a connection of its own, as Messages has one; needs no test
// framework, so the demo's sample peer records through it too.
class SendRecorder {
 public:
  // Opens the store for writing; a store that cannot be opened finds no chat
  // and records nothing.
  explicit SendRecorder(const std::filesystem::path& store);

  // The chat with the GUID.
  std::optional<std::int64_t> chatWithGuid(const std::string& guid);
  // The newest one-to-one chat with the handle. With a service ("iMessage",
  // "SMS", "RCS"), the chat Messages would send to, taking the store's chats
  // as the Mac's accounts, all enabled, each of its chat's service (its
  // service_name, else its GUID's first field): for the service, and for
  // "RCS" then SMS, the newest with that account id (when not empty), else
  // the newest of that service; "iMessage" or any other name is a chat on
  // neither SMS nor RCS. Nothing when no chat stands for such an account.
  std::optional<std::int64_t> chatWithPerson(const std::string& handle,
                                             const std::optional<std::string>& service = {},
                                             const std::string& account = "");

  // Adds the message to the chat in one transaction, still being sent, and
  // gives its ROWID; nothing when it could not (error() says why).
  [[nodiscard]] std::optional<std::int64_t> record(std::int64_t chat, const std::string& text);
  // Marks the message sent; false when it could not.
  [[nodiscard]] bool markSent(std::int64_t message);
  // Marks the message failed with that error (Messages' "Not Delivered":
  // 22, or 4 for carrier texts); false when it could not.
  [[nodiscard]] bool markFailed(std::int64_t message, std::int64_t error = 22);
  std::string error() const { return error_; }

 private:
  // Sets the message's column to the value; false when it could not.
  bool update(std::int64_t message, std::string_view column, std::int64_t value);
  // The ROWID of the statement's first row, if it gives one.
  std::optional<std::int64_t> firstId(Statement statement);

  std::optional<Database> db_;
  std::string error_;
};

}  // namespace msgbridge::testing
