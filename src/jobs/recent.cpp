#include <chrono>
#include <string>

#include "app/reply.h"
#include "app/request_checks.h"
#include "contacts/names.h"
#include "jobs/jobs.h"
#include "store/iso_time.h"
#include "store/recent_chats.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

constexpr std::int64_t mostPeople = 60;
constexpr std::int64_t usualPeople = 30;
constexpr double window = 63072000.0;  // 730 days, in seconds

// The start of the window in the store's unit, nanoseconds since 2001.
std::int64_t windowStart() {
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return static_cast<std::int64_t>((now - static_cast<double>(appleEpoch) - window) * 1000000000.0);
}

}  // namespace

void recentJob(const Request& in) {
  Texts texts = Texts::ready();
  auto askNames = in.find("askNames");
  const bool ask = askNames != in.end() && askNames->is_boolean() && askNames->get<bool>();
  const Names names(ask ? Asking::ifUndecided : Asking::never);

  const RecentChats recent;
  const RecentWay way = recent.wayFor(texts);
  // The statement over the whole window visits the same pages again and
  // again (Paging); the chat index's way visits each page about once.
  if (way == RecentWay::window) texts.mapPages();
  const Rows rows = recent.fetch(texts, way, windowStart());
  const auto most = static_cast<std::size_t>(limit(in, mostPeople, usualPeople));

  Reply people = Reply::array();
  for (const Row& row : rows) {
    if (people.size() >= most) break;
    const auto* handle = column<std::string>(row, RecentColumns::identifier);
    if (handle == nullptr || !looksLikeAPerson(*handle)) continue;
    const auto* latest = column<std::int64_t>(row, RecentColumns::latest);
    if (latest == nullptr) continue;
    people.push_back({{"handle", *handle}, {"name", names.name(*handle)}, {"lastAt", isoTime(*latest)}});
  }
  answer({{"people", std::move(people)}});
}

}  // namespace msgbridge
