#include "store/message_attachments.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

#include "store/attachment_path.h"
#include "store/attachment_types.h"

namespace msgbridge {
namespace {

// The statement's columns, by position.
enum : std::size_t { messageId, transferName, filename, mimeType, uti, totalBytes, transferState };

// Far below the fewest parameters a statement may have in any SQLite build
// (999): a page holds a few dozen messages.
constexpr std::size_t idsPerStatement = 500;

// A link preview's data travels as an attachment of its own that Messages
// never shows as a file.
constexpr std::string_view linkPreview = ".pluginPayloadAttachment";

const std::string* textAt(const Row& row, std::size_t index) {
  const std::string* text = column<std::string>(row, index);
  return text != nullptr && !text->empty() ? text : nullptr;
}

bool isLinkPreview(const Row& row) {
  for (std::size_t index : {transferName, filename}) {
    const std::string* text = textAt(row, index);
    if (text != nullptr && text->ends_with(linkPreview)) return true;
  }
  return false;
}

// transfer_state is IMCore's IMFileTransferState: -1 archiving, 0 waiting
// for accept, 1 accepted, 2 preparing, 3 transferring, 4 finalizing, 5
// finished, 6 error, 7 recoverable error (the enum as declared for IMCore in
// open-imcore/barcelona, IMFileTransfer+StateBound.swift; a failed download
// logged going 1, 2, then 6, open-imcore/barcelona#42). A recoverable error
// is a failure until Messages tries again and the state moves on.
enum : std::int64_t { finished = 5, error = 6, recoverableError = 7 };

Attachment::State stateOf(const Row& row) {
  const std::int64_t* state = column<std::int64_t>(row, transferState);
  if (state == nullptr) return Attachment::State::pending;
  if (*state == finished) return Attachment::State::ready;
  if (*state == error || *state == recoverableError) return Attachment::State::failed;
  return Attachment::State::pending;
}

std::optional<std::string> nameOf(const Row& row) {
  if (const std::string* name = textAt(row, transferName)) return *name;
  const std::string* path = textAt(row, filename);
  if (path == nullptr) return std::nullopt;
  const std::string last = path->substr(path->rfind('/') + 1);
  return last.empty() ? std::nullopt : std::optional<std::string>(last);
}

// A stored application/octet-stream, bytes of no kind told, says no more
// than no type at all, where the type identifier may still name the kind.
// MIME types ignore letter case.
bool unknownKind(std::string_view mime) {
  constexpr std::string_view octetStream = "application/octet-stream";
  return std::equal(
      mime.begin(), mime.end(), octetStream.begin(), octetStream.end(),
      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string> typeOf(const Row& row) {
  const std::string* stored = textAt(row, mimeType);
  if (stored != nullptr && !unknownKind(*stored)) return *stored;
  const std::string* identifier = textAt(row, uti);
  const std::optional<std::string_view> mime =
      identifier != nullptr ? mimeOfUti(*identifier) : std::nullopt;
  if (mime) return std::string(*mime);
  return stored != nullptr ? std::optional<std::string>(*stored) : std::nullopt;
}

Attachment attachmentOf(const Row& row, const MessagesFolder& folder) {
  Attachment attachment;
  attachment.name = nameOf(row);
  attachment.type = typeOf(row);
  attachment.state = stateOf(row);
  const std::int64_t* bytes = column<std::int64_t>(row, totalBytes);
  if (bytes != nullptr && *bytes >= 0) attachment.bytes = *bytes;
  const std::string* stored = textAt(row, filename);
  const std::optional<std::filesystem::path> path =
      stored != nullptr ? attachmentPath(*stored, folder) : std::nullopt;
  const AtPath at = path ? lookAt(*path, folder) : AtPath::leadsOut;
  if (at != AtPath::leadsOut) {
    attachment.path = path->string();
    attachment.onDisk = at == AtPath::file;
  }
  return attachment;
}

}  // namespace

std::string_view stateText(Attachment::State state) {
  switch (state) {
    case Attachment::State::ready:
      return "ready";
    case Attachment::State::failed:
      return "failed";
    case Attachment::State::pending:
      break;
  }
  return "pending";
}

// clang-format off: the statement's lines kept as SQL.
std::string messageAttachmentsSql(std::size_t ids) {
  std::string list;
  for (std::size_t n = 1; n <= ids; ++n) list += (n > 1 ? ", ?" : "?") + std::to_string(n);
  return
      "SELECT j.message_id, a.transfer_name, a.filename, a.mime_type, a.uti, a.total_bytes,"
      " a.transfer_state\n"
      "FROM message_attachment_join j\n"
      "JOIN attachment a ON a.ROWID = j.attachment_id\n"
      "WHERE j.message_id IN (" + list + ") AND a.hide_attachment IS NOT 1\n"
      "ORDER BY j.message_id, j.ROWID";
}
// clang-format on

MessageAttachments::MessageAttachments(const Texts& texts, std::string home)
    : texts_(texts), home_(std::move(home)) {}

std::vector<std::vector<Attachment>> MessageAttachments::of(
    std::span<const std::int64_t> messageIds) const {
  std::vector<std::vector<Attachment>> lists(messageIds.size());
  // Each message asked once, so that its files come from one statement only.
  std::vector<std::int64_t> ids(messageIds.begin(), messageIds.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::unordered_map<std::int64_t, std::vector<Attachment>> found;
  // Followed once for the page: where the home leads now.
  const MessagesFolder folder = messagesFolderOf(home_);
  for (std::size_t start = 0; start < ids.size(); start += idsPerStatement) {
    const std::size_t count = std::min(idsPerStatement, ids.size() - start);
    const std::optional<Rows> rows = texts_.rows(
        messageAttachmentsSql(count), Args(ids.begin() + start, ids.begin() + start + count));
    // A store without the tables or a column the statement names fails to
    // prepare it, and has no files to tell: files are never worth failing
    // the messages for.
    if (!rows) return lists;
    for (const Row& row : *rows) {
      const std::int64_t* message = column<std::int64_t>(row, messageId);
      if (message == nullptr || isLinkPreview(row)) continue;
      found[*message].push_back(attachmentOf(row, folder));
    }
  }
  for (std::size_t index = 0; index < messageIds.size(); ++index) {
    if (const auto files = found.find(messageIds[index]); files != found.end()) {
      lists[index] = files->second;
    }
  }
  return lists;
}

}  // namespace msgbridge
