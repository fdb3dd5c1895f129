#include <optional>
#include <string>
#include <variant>

#include "app/reply.h"
#include "app/request_checks.h"
#include "jobs/jobs.h"
#include "jobs/message_replies.h"
#include "jobs/select_lists.h"
#include "platform/home.h"
#include "store/conversation_pages.h"
#include "store/iso_time.h"
#include "store/message_attachments.h"
#include "store/message_details.h"
#include "store/stored_identifier.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

constexpr std::int64_t mostMessages = 40;
constexpr std::int64_t usualMessages = 12;

}  // namespace

void readJob(const Request& in) {
  Texts texts = Texts::ready();
  // A page, its catch-up and their details read each page of the store
  // about once: old messages and their tapbacks lie scattered over it.
  texts.keepFewPages();

  const std::string person = handle(in);
  const std::int64_t count = limit(in, mostMessages, usualMessages);
  const std::optional<PageCursor> cursor = page(in, person);
  const std::string conversation = storedIdentifier(texts, person);
  std::optional<MessageAttachments> attachments;
  if (flag(in, "files")) attachments.emplace(texts, platform::homeDirectory());
  std::optional<MessageDetails> details;
  if (flag(in, "details")) details.emplace(texts);
  // Details are read with the messages, not by their keys again.
  const ConversationPages pages(
      texts, details ? std::string(ReadColumns::list) + ", " + details->columnsList()
                     : std::string(ReadColumns::list));
  const Told told{attachments ? &*attachments : nullptr, details ? &*details : nullptr,
                  conversation,
                  details ? std::optional<std::size_t>(ReadColumns::count) : std::nullopt};

  // A plain read is the latest page without its cursors: one road, so that
  // both list the same messages.
  const PageCursor asked = cursor.value_or(LatestPage{});
  const bool catchingUp = std::holds_alternative<NewerPage>(asked);
  const ConversationPage fetched =
      pages.page(conversation, asked, count, storeNow(),
                 details && catchingUp ? Changes::told : Changes::untold);
  Listed shown = listed(fetched.rows, told);
  Reply reply = {{"messages", std::move(shown.messages)}, {"unreadable", shown.unreadable}};
  if (cursor) {
    reply["older"] = fetched.older ? Reply(cursorText(*fetched.older, person)) : Reply(nullptr);
    reply["newer"] = cursorText(fetched.newer, person);
    reply["more"] = fetched.more;
  }
  if (details && catchingUp) {
    Listed changed = listed(fetched.changed, told);
    reply["changed"] = std::move(changed.messages);
  }
  answer(reply);
}

}  // namespace msgbridge
