#include "store/message_attachments.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "store/attachment_path.h"
#include "store/attachment_types.h"
#include "store/schema.h"

namespace msgbridge {
namespace {

// The statement's columns, by position.
enum : std::size_t { messageId, transferName, filename, mimeType, uti, totalBytes, transferState };

// Every column the statement names, by table. ROWIDs are not listed: every
// table Messages makes has one.
struct NamedColumn {
  std::string_view table, column;
};
constexpr std::array<NamedColumn, 9> namedColumns{{
    {"message_attachment_join", "message_id"},
    {"message_attachment_join", "attachment_id"},
    {"attachment", "transfer_name"},
    {"attachment", "filename"},
    {"attachment", "mime_type"},
    {"attachment", "uti"},
    {"attachment", "total_bytes"},
    {"attachment", "transfer_state"},
    {"attachment", "hide_attachment"},
}};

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

std::optional<std::string> typeOf(const Row& row) {
  if (const std::string* mime = textAt(row, mimeType)) return *mime;
  const std::string* identifier = textAt(row, uti);
  const std::optional<std::string_view> mime =
      identifier != nullptr ? mimeOfUti(*identifier) : std::nullopt;
  return mime ? std::optional<std::string>(*mime) : std::nullopt;
}

Attachment attachmentOf(const Row& row, const std::filesystem::path& home) {
  Attachment attachment;
  attachment.name = nameOf(row);
  attachment.type = typeOf(row);
  attachment.state = stateOf(row);
  const std::int64_t* bytes = column<std::int64_t>(row, totalBytes);
  if (bytes != nullptr && *bytes >= 0) attachment.bytes = *bytes;
  const std::string* stored = textAt(row, filename);
  const std::optional<std::filesystem::path> path =
      stored != nullptr ? attachmentPath(*stored, home) : std::nullopt;
  const AtPath at = path ? lookAt(*path, home) : AtPath::leadsOut;
  if (at != AtPath::leadsOut) {
    attachment.path = path->string();
    attachment.onDisk = at == AtPath::file;
  }
  return attachment;
}

bool recordsAttachments(const Texts& texts) {
  return std::all_of(namedColumns.begin(), namedColumns.end(), [&](const NamedColumn& named) {
    return hasColumn(texts, named.table, named.column).value_or(false);
  });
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
    : texts_(texts), home_(std::move(home)), recorded_(recordsAttachments(texts)) {}

std::vector<std::vector<Attachment>> MessageAttachments::of(
    std::span<const std::int64_t> messageIds) const {
  std::vector<std::vector<Attachment>> lists(messageIds.size());
  if (!recorded_) return lists;
  // Each message asked once, so that its files come from one statement only.
  std::vector<std::int64_t> ids(messageIds.begin(), messageIds.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::unordered_map<std::int64_t, std::vector<Attachment>> found;
  const std::filesystem::path home(home_);
  for (std::size_t start = 0; start < ids.size(); start += idsPerStatement) {
    const std::size_t count = std::min(idsPerStatement, ids.size() - start);
    const std::optional<Rows> rows = texts_.rows(
        messageAttachmentsSql(count), Args(ids.begin() + start, ids.begin() + start + count));
    if (!rows) return lists;
    for (const Row& row : *rows) {
      const std::int64_t* message = column<std::int64_t>(row, messageId);
      if (message == nullptr || isLinkPreview(row)) continue;
      found[*message].push_back(attachmentOf(row, home));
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
