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

}  // namespace

void recentJob(const Request& in) {
  Texts texts = Texts::ready();
  const Names names(flag(in, "askNames") ? Asking::ifUndecided : Asking::never);

  const std::int64_t present = storeNow();
  const Rows rows = RecentChats(texts).fetch(
      present - std::chrono::duration_cast<std::chrono::nanoseconds>(recentWindow).count(),
      present);
  const auto most = static_cast<std::size_t>(limit(in, mostPeople, usualPeople));

  Reply people = Reply::array();
  for (const Row& row : rows) {
    if (people.size() >= most) break;
    const auto* handle = column<std::string>(row, RecentColumns::identifier);
    if (handle == nullptr || !looksLikeAPerson(*handle)) continue;
    const auto* latest = column<std::int64_t>(row, RecentColumns::latest);
    if (latest == nullptr) continue;
    people.push_back(
        {{"handle", *handle}, {"name", textOrNull(names.name(*handle))}, {"lastAt", isoTime(*latest)}});
  }
  answer({{"people", std::move(people)}});
}

}  // namespace msgbridge
