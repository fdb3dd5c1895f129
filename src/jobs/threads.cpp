#include <string>

#include "app/reply.h"
#include "app/request_checks.h"
#include "contacts/names.h"
#include "jobs/jobs.h"
#include "jobs/select_lists.h"
#include "store/iso_time.h"
#include "store/latest_messages.h"
#include "store/stored_identifier.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

// A column of the latest message as a reply value, null when there is no
// message or the column is not an integer.
template <typename Make>
Reply latestValue(const Rows& rows, std::size_t index, Make make) {
  const auto* value = rows.empty() ? nullptr : column<std::int64_t>(rows.front(), index);
  return value != nullptr ? Reply(make(*value)) : Reply(nullptr);
}

}  // namespace

void threadsJob(const Request& in) {
  Texts texts = Texts::ready();
  const Names names(Asking::never);
  const std::vector<std::string> list = handles(in);
  const LatestMessages latest(texts, ThreadsColumns::list, Conversations::many);
  const std::int64_t present = storeNow();

  Reply threads = Reply::array();
  for (const std::string& handle : list) {
    const Rows last = latest.fetch(storedIdentifier(texts, handle), 1, present);
    threads.push_back({
        {"handle", handle},
        {"name", textOrNull(names.name(handle))},
        {"lastAt", latestValue(last, ThreadsColumns::date, isoTime)},
        {"lastFromMe", latestValue(last, ThreadsColumns::fromMe,
                                   [](std::int64_t fromMe) { return fromMe == 1; })},
        {"lastId", latestValue(last, ThreadsColumns::id, [](std::int64_t id) { return id; })},
    });
  }
  answer({{"threads", std::move(threads)}});
}

}  // namespace msgbridge
