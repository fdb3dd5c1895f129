#include <string>
#include <vector>

#include "app/reply.h"
#include "app/request_checks.h"
#include "jobs/jobs.h"
#include "jobs/select_lists.h"
#include "platform/home.h"
#include "store/conversation_pages.h"
#include "store/iso_time.h"
#include "store/message_attachments.h"
#include "store/stored_identifier.h"
#include "store/texts.h"
#include "text/unicode.h"
#include "text/words.h"

namespace msgbridge {
namespace {

constexpr std::int64_t mostMessages = 40;
constexpr std::int64_t usualMessages = 12;
constexpr std::size_t longestText = 4000;  // characters

Reply fileOf(const Attachment& file) {
  return {
      {"name", textOrNull(file.name)},
      {"type", textOrNull(file.type)},
      {"bytes", file.bytes ? Reply(*file.bytes) : Reply(nullptr)},
      {"path", textOrNull(file.path)},
      {"onDisk", file.onDisk},
      {"state", stateText(file.state)},
  };
}

// The messages a reply lists of rows fetched oldest first, and how many of
// them could not be read.
struct Listed {
  Reply messages = Reply::array();
  std::int64_t unreadable = 0;
};

// With the store's attachments when asked for, each listed message's files,
// looked up for the whole page at once.
Listed listed(const Rows& rows, const std::optional<MessageAttachments>& attachments) {
  // One key a row, so that each row's files stand at its own place; a row
  // without a key is never listed, and what is asked for it goes unused.
  std::vector<std::int64_t> keys;
  if (attachments) {
    for (const Row& row : rows) {
      const auto* id = column<std::int64_t>(row, ReadColumns::id);
      keys.push_back(id != nullptr ? *id : 0);
    }
  }
  const std::vector<std::vector<Attachment>> files =
      attachments ? attachments->of(keys) : std::vector<std::vector<Attachment>>{};

  Listed out;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const auto* id = column<std::int64_t>(row, ReadColumns::id);
    const auto* fromMe = column<std::int64_t>(row, ReadColumns::fromMe);
    const auto* date = column<std::int64_t>(row, ReadColumns::date);
    if (id == nullptr || fromMe == nullptr || date == nullptr) continue;
    const auto* attachmentFlag = column<std::int64_t>(row, ReadColumns::attachment);
    const bool attachment = attachmentFlag != nullptr && *attachmentFlag == 1;

    std::optional<std::string> text = row.size() > ReadColumns::body
                                          ? words(row[ReadColumns::text], row[ReadColumns::body])
                                          : std::nullopt;
    if (!text) {
      ++out.unreadable;  // counted whatever its attachment, since its words are lost
      continue;
    }
    if (text->empty() && !attachment) continue;  // nothing to show

    Reply message = {
        {"id", *id},
        {"fromMe", *fromMe == 1},
        {"sentAt", isoTime(*date)},
        {"text", firstCharacters(*text, longestText)},
        {"attachment", attachment},
    };
    if (attachments) {
      message["files"] = Reply::array();
      for (const Attachment& file : files[k]) message["files"].push_back(fileOf(file));
    }
    out.messages.push_back(std::move(message));
  }
  return out;
}

}  // namespace

void readJob(const Request& in) {
  Texts texts = Texts::ready();

  const std::string person = handle(in);
  const std::int64_t count = limit(in, mostMessages, usualMessages);
  const std::optional<PageCursor> cursor = page(in, person);
  const std::string conversation = storedIdentifier(texts, person);
  const ConversationPages pages(texts, ReadColumns::list);
  std::optional<MessageAttachments> attachments;
  if (flag(in, "files")) attachments.emplace(texts, platform::homeDirectory());

  // A plain read is the latest page without its cursors: one road, so that
  // both list the same messages.
  const ConversationPage fetched =
      pages.page(conversation, cursor.value_or(LatestPage{}), count, storeNow());
  Listed shown = listed(fetched.rows, attachments);
  Reply reply = {{"messages", std::move(shown.messages)}, {"unreadable", shown.unreadable}};
  if (cursor) {
    reply["older"] = fetched.older ? Reply(cursorText(*fetched.older, person)) : Reply(nullptr);
    reply["newer"] = cursorText(fetched.newer, person);
    reply["more"] = fetched.more;
  }
  answer(reply);
}

}  // namespace msgbridge
