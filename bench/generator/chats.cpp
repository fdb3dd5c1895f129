// The conversations of the store: who is in each, how many messages it
// holds and when it was alive; then every message's date.

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "generator.h"

namespace msgbridge::bench {

void Generator::makeChats() {
  const std::int64_t groups = o_.chats * 15 / 100;
  const std::int64_t direct = o_.chats - groups;
  const std::int64_t nowNs = (o_.now - appleEpoch) * nanos;
  const std::int64_t span = 8 * 365 * day * nanos + 2 * day * nanos;
  const std::int64_t first = nowNs - span;
  const std::int64_t window = 730 * day * nanos;

  // One-to-one chats: mostly phone numbers and e-mail addresses; a few
  // business chats and short codes, which are no person; about one person in
  // twenty also has an SMS chat beside the iMessage one.
  for (std::int64_t i = 0; i < direct; ++i) {
    Chat chat;
    // A twin follows an iMessage chat of a person with a phone number.
    const Chat* before = i > 10 ? &chats_.back() : nullptr;
    bool twin = before != nullptr && !before->sms && random_.chance(0.05) &&
                people_[before->people[0]].kind != Kind::business &&
                people_[before->people[0]].kind != Kind::email;
    if (twin) {
      chat.people = before->people;
      chat.sms = true;
    } else {
      double r = random_.unit();
      Kind kind = r < 0.62   ? Kind::usPhone
                  : r < 0.66 ? Kind::usNational
                  : r < 0.74 ? Kind::intlPhone
                  : r < 0.95 ? Kind::email
                  : r < 0.98 ? Kind::business
                             : Kind::shortCode;
      if (i < 3) kind = (i == 2) ? Kind::email : Kind::usPhone;  // the heaviest are people
      chat.people = {addPerson(kind)};
      Kind k = people_[chat.people[0]].kind;
      chat.sms = (k == Kind::shortCode) ||
                 (k != Kind::email && k != Kind::business && random_.chance(0.1));
    }
    chat.style = oneToOne;
    chat.identifier = people_[chat.people[0]].id;
    chats_.push_back(std::move(chat));
  }
  // Group chats: two to eight people, some from one-to-one chats, some not.
  const std::size_t known = people_.size();
  for (std::int64_t i = 0; i < groups; ++i) {
    Chat chat;
    chat.style = groupStyle;
    std::uint64_t size = 2 + random_.below(7);
    for (std::uint64_t k = 0; k < size; ++k) {
      std::size_t person = random_.chance(0.7) && known > 0
                               ? random_.below(known)
                               : addPerson(random_.chance(0.8) ? Kind::usPhone : Kind::email);
      if (people_[person].kind == Kind::business || people_[person].kind == Kind::shortCode)
        continue;
      if (std::find(chat.people.begin(), chat.people.end(), person) == chat.people.end()) {
        chat.people.push_back(person);
      }
    }
    if (chat.people.empty()) chat.people.push_back(addPerson(Kind::usPhone));
    char room[32];
    std::snprintf(room, sizeof room, "chat%018" PRIu64,
                  static_cast<std::uint64_t>(random_.next() % 1000000000000000000ULL));
    chat.identifier = room;
    if (random_.chance(0.4)) chat.displayName = text(1 + random_.below(3));
    chats_.push_back(std::move(chat));
  }

  // Message counts: three one-to-one conversations and one group take a
  // fixed share (100k, 70k, 50k and 40k of a million); the rest follow a
  // long tail, at least one message each.
  const std::array<double, 3> heavyShare{0.10, 0.07, 0.05};
  const double heavyGroupShare = 0.04;
  std::int64_t rest = o_.messages;
  for (std::size_t i = 0; i < heavyShare.size(); ++i) {
    chats_[i].count = static_cast<std::int64_t>(heavyShare[i] * static_cast<double>(o_.messages));
    rest -= chats_[i].count;
  }
  Chat& heavyGroup = chats_[static_cast<std::size_t>(direct)];
  heavyGroup.count = static_cast<std::int64_t>(heavyGroupShare * static_cast<double>(o_.messages));
  rest -= heavyGroup.count;

  std::vector<std::size_t> tail;
  for (std::size_t i = 0; i < chats_.size(); ++i) {
    if (chats_[i].count == 0) tail.push_back(i);
  }
  // A random rank for each, then weights falling with rank.
  for (std::size_t i = tail.size(); i > 1; --i) std::swap(tail[i - 1], tail[random_.below(i)]);
  std::vector<double> weight(tail.size());
  for (std::size_t r = 0; r < tail.size(); ++r)
    weight[r] = 1.0 / std::pow(static_cast<double>(r) + 8.0, 1.15);
  double total = std::accumulate(weight.begin(), weight.end(), 0.0);
  std::int64_t spare = rest - static_cast<std::int64_t>(tail.size());
  std::int64_t given = 0;
  for (std::size_t r = 0; r < tail.size(); ++r) {
    std::int64_t n = 1 + static_cast<std::int64_t>(static_cast<double>(spare) * weight[r] / total);
    chats_[tail[r]].count = n;
    given += n;
  }
  chats_[tail[0]].count += rest - given;  // the rounding, to the busiest of the tail

  // When each conversation was alive: the heavy ones all along; of the
  // others about half are still active within two years of now.
  for (std::size_t i = 0; i < chats_.size(); ++i) {
    Chat& chat = chats_[i];
    chat.heavy = i < heavyShare.size() || &chat == &heavyGroup;
    if (chat.heavy) {
      chat.start = first + static_cast<std::int64_t>(random_.below(30 * day)) * nanos;
      chat.end = nowNs - static_cast<std::int64_t>(random_.below(2 * day)) * nanos;
      continue;
    }
    std::int64_t end =
        random_.chance(0.5)
            ? nowNs - static_cast<std::int64_t>(random_.below(static_cast<std::uint64_t>(window)))
            : first + 60 * day * nanos +
                  static_cast<std::int64_t>(
                      random_.below(static_cast<std::uint64_t>(span - window - 60 * day * nanos)));
    double years = -std::log(1.0 - random_.unit()) * 1.2;  // mean of 1.2 years
    std::int64_t length = static_cast<std::int64_t>(years * 365.0 * day) * nanos + day * nanos;
    chat.end = end;
    chat.start = std::max(first, end - length);
  }
}

void Generator::planMessages() {
  planned_.reserve(static_cast<std::size_t>(o_.messages));
  for (std::size_t i = 0; i < chats_.size(); ++i) {
    const Chat& chat = chats_[i];
    auto length = static_cast<std::uint64_t>(chat.end - chat.start);
    for (std::int64_t k = 0; k < chat.count; ++k) {
      planned_.emplace_back(chat.start + static_cast<std::int64_t>(random_.below(length + 1)),
                            static_cast<std::uint32_t>(i));
    }
  }
  std::sort(planned_.begin(), planned_.end());
  // Old stores kept dates in seconds; their oldest rows still do.
  secondsRows_ = o_.messages * 3 / 100;
}

}  // namespace msgbridge::bench
