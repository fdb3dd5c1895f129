#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"

namespace msgbridge::bench {

// The conversations the benchmarks ask for, as key=value lines.
void Generator::writeManifest() {
  // One-to-one conversations of people, busiest first; SMS twins merge with
  // their iMessage chats under one identifier, as the jobs see them.
  std::vector<std::pair<std::int64_t, std::string>> people;
  {
    std::vector<std::pair<std::string, std::int64_t>> byId;
    for (const Chat& chat : chats_) {
      Kind k = people_[chat.people[0]].kind;
      if (chat.style != oneToOne || k == Kind::business || k == Kind::shortCode) continue;
      byId.emplace_back(chat.identifier, chat.count);
    }
    std::sort(byId.begin(), byId.end());
    for (std::size_t i = 0; i < byId.size(); ++i) {
      if (!people.empty() && people.back().second == byId[i].first) {
        people.back().first -= byId[i].second;
      } else {
        people.emplace_back(-byId[i].second, byId[i].first);
      }
    }
    std::sort(people.begin(), people.end());
  }
  // A light conversation: the first with about 60 messages.
  std::size_t light = people.size() - 1;
  for (std::size_t i = 0; i < people.size(); ++i) {
    if (-people[i].first <= 60) {
      light = i;
      break;
    }
  }
  std::ofstream out(o_.home / "bench-manifest.txt");
  out << "# written by msgbridge_generate_store\n";
  out << "messages=" << o_.messages << "\nchats=" << chats_.size() << "\nseed=" << o_.seed
      << "\nnow=" << o_.now << "\nwal_messages=" << o_.walMessages << "\n";
  out << "heaviest=" << people[0].second << "\nheaviest_messages=" << -people[0].first << "\n";
  out << "light=" << people[light].second << "\nlight_messages=" << -people[light].first << "\n";
  // Sixty handles for a summary: the ten busiest, forty-eight from the long
  // tail, and two nobody wrote with.
  std::vector<std::string> threads;
  for (std::size_t i = 0; i < 10 && i < people.size(); ++i) threads.push_back(people[i].second);
  const std::size_t tail = people.size() > 10 ? people.size() - 10 : 0;
  const std::size_t spread = std::min<std::size_t>(48, tail);  // evenly over the tail
  for (std::size_t k = 0; k < spread; ++k) threads.push_back(people[10 + k * tail / spread].second);
  threads.push_back("+15550000000");
  threads.push_back("nobody@example.net");
  std::uint64_t order = scramble(key_);
  for (std::size_t i = threads.size(); i > 1; --i) {
    order = scramble(order);
    std::swap(threads[i - 1], threads[order % i]);
  }
  for (const std::string& handle : threads) out << "thread=" << handle << "\n";
}

}  // namespace msgbridge::bench
