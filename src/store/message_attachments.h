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
  // Its MIME type (mime_type), unless that is application/octet-stream (in
  // any letter case) or absent: then the one its type identifier (uti)
  // names for the common kinds (store/attachment_types.h), else the stored
  // application/octet-stream, else nothing.
  std::optional<std::string> type;
  // Its size in bytes (total_bytes); nothing where that is not a
  // non-negative integer.
  std::optional<std::int64_t> bytes;
  // The stored path, absolute and lexically normal, its links left as they
  // stand: only inside the home's Messages folder, also once every symbolic
  // link on the way is followed, dangling ones too (store/attachment_path.h).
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
// messages), never one per message. Made over the open store and the home
// folder, which the store's paths are read against.
class MessageAttachments {
 public:
  // Asks neither the store nor the file system anything yet.
  MessageAttachments(const Texts& texts, std::string home);

  // One list per id, at the id's position (an id given twice gets the list
  // twice): its files in the order Messages joined them, leaving out those
  // Messages hides (hide_attachment 1) and link previews (a name or path
  // ending in ".pluginPayloadAttachment"). Empty for a message without files.
  // A failing statement reads as no files, for every message, and so does a
  // store without the tables (attachment, message_attachment_join) or a
  // column the statement names, which fail it: files are never worth
  // failing the messages for. Follows the home's links once a call, and
  // looks up each path (lstat, readlink, stat), never opening a file.
  [[nodiscard]] std::vector<std::vector<Attachment>> of(
      std::span<const std::int64_t> messageIds) const;

 private:
  const Texts& texts_;
  std::string home_;
};

}  // namespace msgbridge
