#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/seeded_store.h"
#include "support/store_fixture.h"

namespace msgbridge::testing {

// A store as Messages keeps it, made from a seed: several one-to-one chats
// per person beside group chats and other people's, reactions and other
// items crowding the newest end, many equal dates, dates in seconds and in
// nanoseconds, dates changed after the fact (the trigger follows them), odd
// values in the columns the jobs read and, when `odd`, in the dates too;
// messages in two chats of a person at once, and messages scheduled to go
// out, some of them still to go out. The newer half of the rows stays in
// the WAL. Without Messages' trigger (JoinDates::unfollowed) the join dates
// keep what they were first written with.
enum class JoinDates { followed, unfollowed };

class GeneratedStore : public SeededStore {
 public:
  static constexpr int people = 4;
  static std::string person(int i) { return "+1555000000" + std::to_string(i); }

  GeneratedStore(std::uint64_t seed, bool odd, JoinDates joinDates = JoinDates::followed)
      : SeededStore(seed, std::string(storeSchema) + (joinDates == JoinDates::followed
                                                          ? std::string(joinDateTrigger)
                                                          : std::string())) {
    std::vector<std::int64_t> chats;
    for (int i = 0; i < people; ++i) {
      for (int n = 1 + below(3); n > 0; --n) {
        chats.push_back(store_.addChat(person(i)));
      }
      chats.push_back(store_.addChat(person(i), 43));
    }
    chats.push_back(store_.addChat("+15559999999"));

    const int messages = 300 + below(300);
    for (int k = 0; k < messages; ++k) {
      if (k == messages / 2) checkpointHalf();
      const bool newest = k > messages * 4 / 5;
      const std::int64_t chat = anyOf(chats);
      const bool scheduled = below(12) == 0;
      // Half the scheduled ones still to go out, in 2100.
      const std::int64_t dated =
          scheduled && below(2) == 0 ? 3124137600000000000 + k * std::int64_t{1000000000} : date(k);
      const std::int64_t id = store_.addMessage(
          chat, {
                    .text = below(10) == 0 ? std::nullopt
                                           : std::optional<std::string>("m" + std::to_string(k)),
                    .date = dated,
                    .fromMe = below(2),
                    .itemType = below(newest ? 3 : 12) == 0 ? 1 + below(5) : 0,
                    .associatedType = below(newest ? 3 : 12) == 0 ? 2000 + below(6) : 0,
                    .attachment = below(5) == 0,
                    .scheduleType = scheduled ? 2 : 0,
                });
      // Now and then in two chats at once, as Messages may record it.
      if (const std::int64_t also = anyOf(chats); also != chat && below(15) == 0) {
        store_.link(also, id, dated);
      }
      const std::string row = " WHERE ROWID = " + std::to_string(id);
      switch (below(odd ? 30 : 24)) {
        case 0:
          store_.exec("UPDATE message SET date = " + std::to_string(date(below(messages))) + row);
          break;
        case 1:
          store_.exec("UPDATE message SET is_from_me = NULL" + row);
          break;
        case 2:
          store_.exec("UPDATE message SET is_from_me = 'yes'" + row);
          break;
        case 3:
          store_.exec("UPDATE message SET cache_has_attachments = 1.5" + row);
          break;
        case 4:
          store_.exec("UPDATE message SET text = x'00ff'" + row);
          break;
        case 24:
          store_.exec("UPDATE message SET date = NULL" + row);
          break;
        case 25:
          store_.exec("UPDATE message SET date = 'soon'" + row);
          break;
        case 26:
          store_.exec("UPDATE message SET date = 1.25" + row);
          break;
        case 27:
          store_.exec("UPDATE message SET item_type = NULL" + row);
          break;
        default:
          break;
      }
    }
  }

  // For writing more, as Messages goes on recording.
  StoreFixture& fixture() { return store_; }
  // The one-to-one chats of person(i), the first of them first.
  std::vector<std::int64_t> chatsOf(int i) {
    std::vector<std::int64_t> ids;
    const Rows rows = openedAt(file()).must(
        "SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = ?1 ORDER BY ROWID",
        {person(i)});
    for (const Row& row : rows) ids.push_back(*column<std::int64_t>(row, 0));
    return ids;
  }

  // The messages still to go out: scheduled, dated after now.
  std::set<std::int64_t> later() {
    std::set<std::int64_t> ids;
    const Rows rows = openedAt(file()).must(
        "SELECT ROWID FROM message WHERE schedule_type = 2 AND date > ?1", {storeNow()});
    for (const Row& row : rows) ids.insert(*column<std::int64_t>(row, 0));
    return ids;
  }

 private:
  // Few distinct values, so that many messages share a date; one in five
  // dated in seconds, which sort before every date in nanoseconds.
  std::int64_t date(int k) {
    const std::int64_t step = k / 3 + below(4);
    return below(5) == 0 ? 700000000 + step : 700000000000000000 + step * 1000000000;
  }
};

}  // namespace msgbridge::testing
