// Phone lookups as the contacts stand-in makes them: a run's 60 handles
// among 2,500 stored numbers spelled in the usual ways, against reading every
// stored number with the phone number library, which the index avoids. The
// library is loaded and started before either is timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/phone_library.h"
#include "platform/linux/phone_numbers.h"

namespace {

using msgbridge::platform::PhoneIndex;
using msgbridge::platform::PhoneLibrary;
using msgbridge::platform::PhoneMeaning;

struct Book {
  std::vector<std::string> stored;
  std::vector<std::string> handles;
};

// North American numbers in the spellings people and exports use, and
// handles as Messages keeps them: most with a card, some without.
const Book& book() {
  static const Book made = [] {
    Book b;
    std::mt19937 random(1);
    auto digits = [&](int n) {
      std::string d;
      for (int i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
      return d;
    };
    for (int i = 0; i < 2500; ++i) {
      const std::string area = std::to_string(200 + random() % 800), rest = digits(7);
      const std::string line = rest.substr(0, 3) + "-" + rest.substr(3);
      const std::string spellings[] = {"+1-" + area + "-" + line, "(" + area + ") " + line,
                                       "+1 (" + area + ") " + line, area + "-" + line,
                                       "+1" + area + rest, area + "." + rest.substr(0, 3) + "." +
                                                               rest.substr(3)};
      b.stored.push_back(spellings[random() % std::size(spellings)]);
      if (i % 50 == 0) b.handles.push_back("+1" + area + rest);
      if (i % 100 == 0) b.handles.push_back("+1" + std::to_string(200 + random() % 800) + digits(7));
    }
    return b;
  }();
  return made;
}

void phoneLookups(benchmark::State& state, bool index) {
  const PhoneLibrary* library = PhoneLibrary::besideExecutable();
  if (library == nullptr) {
    state.SkipWithError("the phone number module is not beside the executable");
    return;
  }
  (void)library->meaning("+15551234567", "");  // loads the library's data
  const Book& b = book();
  for (auto _ : state) {
    if (index) {
      PhoneIndex phones("");
      for (std::uint32_t owner = 0; owner < b.stored.size(); ++owner) phones.add(b.stored[owner], owner);
      for (const std::string& handle : b.handles) benchmark::DoNotOptimize(phones.find(handle));
    } else {
      std::unordered_map<std::string, std::vector<std::uint32_t>> byNational;
      for (std::uint32_t owner = 0; owner < b.stored.size(); ++owner) {
        if (std::optional<PhoneMeaning> m = library->meaning(b.stored[owner], "")) {
          byNational[m->national].push_back(owner);
        }
      }
      for (const std::string& handle : b.handles) {
        std::optional<PhoneMeaning> m = library->meaning(handle, "");
        benchmark::DoNotOptimize(m ? byNational.find(m->national) : byNational.end());
      }
    }
  }
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("phone lookups 75 of 2500/baseline the library reads every number",
                               phoneLookups, false)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("phone lookups 75 of 2500/index by last four digits", phoneLookups,
                               true)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
