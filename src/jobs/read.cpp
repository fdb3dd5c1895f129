#include <string>

#include "app/reply.h"
#include "app/request_checks.h"
#include "jobs/jobs.h"
#include "jobs/select_lists.h"
#include "store/iso_time.h"
#include "store/latest_messages.h"
#include "store/stored_identifier.h"
#include "store/texts.h"
#include "text/unicode.h"
#include "text/words.h"

namespace msgbridge {
namespace {

constexpr std::int64_t mostMessages = 40;
constexpr std::int64_t usualMessages = 12;
constexpr std::size_t longestText = 4000;  // characters

}  // namespace

void readJob(const Request& in) {
  Texts texts = Texts::ready();

  const std::string person = handle(in);
  const std::int64_t count = limit(in, mostMessages, usualMessages);

  const Rows rows = LatestMessages(texts, ReadColumns::list, Conversations::one)
                        .fetch(storedIdentifier(texts, person), count);

  Reply messages = Reply::array();
  std::int64_t unreadable = 0;
  // Oldest first: the statement gives the newest first.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const auto* id = column<std::int64_t>(*row, ReadColumns::id);
    const auto* fromMe = column<std::int64_t>(*row, ReadColumns::fromMe);
    const auto* date = column<std::int64_t>(*row, ReadColumns::date);
    if (id == nullptr || fromMe == nullptr || date == nullptr) continue;
    const auto* attachmentFlag = column<std::int64_t>(*row, ReadColumns::attachment);
    const bool attachment = attachmentFlag != nullptr && *attachmentFlag == 1;

    std::optional<std::string> text =
        row->size() > ReadColumns::body
            ? words((*row)[ReadColumns::text], (*row)[ReadColumns::body])
            : std::nullopt;
    if (!text) {
      ++unreadable;  // counted whatever its attachment, since its words are lost
      continue;
    }
    if (text->empty() && !attachment) continue;  // nothing to show

    messages.push_back({
        {"id", *id},
        {"fromMe", *fromMe == 1},
        {"sentAt", isoTime(*date)},
        {"text", firstCharacters(*text, longestText)},
        {"attachment", attachment},
    });
  }
  answer({{"messages", std::move(messages)}, {"unreadable", unreadable}});
}

}  // namespace msgbridge
