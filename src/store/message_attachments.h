#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/texts.h"

namespace msgbridge {

// One file of a message, as the store describes it and the file system
// shows it now.
struct Attachment {
  // How much of the file Messages has (attachment.transfer_state).
  enum class State {
    ready,    // all of it
    failed,   // the store records the transfer as failed
    pending,  // not yet: waiting, under way, kept in iCloud, or not recorded
  };

  // The name it was sent with (transfer_name), else the last part of its
  // path as stored (filename), else nothing; an empty name is none.
  std::optional<std::string> name;
  // Its MIME type (mime_type), else the one its type identifier (uti) names
  // for the common kinds (store/attachment_types.h), else nothing.
  std::optional<std::string> type;
  // Its size in bytes (total_bytes); nothing where that is not a
  // non-negative integer.
  std::optional<std::int64_t> bytes;
  // The absolute, lexically normal path, only inside the home's Messages
  // folder, also once symbolic links are followed (store/attachment_path.h).
  std::optional<std::string> path;
  // Whether a regular file is at path now; false without a path.
  bool onDisk = false;
  State state = State::pending;

  friend bool operator==(const Attachment&, const Attachment&) = default;
};

// "ready", "failed" or "pending".
[[nodiscard]] std::string_view stateText(Attachment::State state);

// The statement that gives the files of that many messages (ids ?1 to ?n),
// by message, each message's in the order Messages joined them.
[[nodiscard]] std::string messageAttachmentsSql(std::size_t ids);

// The files of a page of messages: one statement for the page (for every 500
// messages), never one per message. Made over the open store and the home folder, which the store's
// paths are read against.
class MessageAttachments {
 public:
  // Looks once whether the store has the tables and every column the
  // statement names (attachment, message_attachment_join). A store lacking
  // any of them, or whose look-up fails, has no files to tell.
  MessageAttachments(const Texts& texts, std::string home);

  // One list per id, at the id's position (an id given twice gets the list
  // twice): its files in the order Messages joined them, leaving out those
  // Messages hides (hide_attachment 1) and link previews (a name or path
  // ending in ".pluginPayloadAttachment"). Empty for a message without files
  // and for every message of a store without the tables or columns. A
  // failing statement reads as no files, for every message: files are never
  // worth failing the messages for. Asks the file system about each path
  // (stat), never opening a file.
  [[nodiscard]] std::vector<std::vector<Attachment>> of(
      std::span<const std::int64_t> messageIds) const;

 private:
  const Texts& texts_;
  std::string home_;
  bool recorded_;
};

}  // namespace msgbridge
