// The per-handle and per-row helpers: the handle check and store times.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "app/request_checks.h"
#include "store/iso_time.h"

namespace {

// The same check reduced to ASCII: digits counted, other characters from a
// fixed set. What looksLikeAPerson costs beyond it is its Unicode handling.
bool asciiPhoneCheck(std::string_view handle) {
  int digits = 0;
  for (char c : handle) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c != '+' && c != '-' && c != '(' && c != ')' && c != ' ') {
      return false;
    }
  }
  return digits >= 7 && handle.size() <= 254;
}

void registerHandles() {
  const std::pair<const char*, std::string> handles[] = {
      {"e164", "+15551234567"},
      {"spelled phone", "+1 (555) 123-4567"},
      {"email", "jane.doe@example.com"},
      {"business urn", "urn:biz:5d8e6f1a-0b2c-4d3e-9f4a-1b2c3d4e5f60"},
      {"short code", "262966"},
      {"email 254", std::string(241, 'a') + "@example.com"},
  };
  for (const auto& [name, handle] : handles) {
    benchmark::RegisterBenchmark((std::string("looksLikeAPerson/") + name).c_str(),
                                 [handle = handle](benchmark::State& state) {
                                   for (auto _ : state) {
                                     benchmark::DoNotOptimize(handle.data());
                                     benchmark::DoNotOptimize(msgbridge::looksLikeAPerson(handle));
                                   }
                                 });
  }
  benchmark::RegisterBenchmark("looksLikeAPerson/baseline ascii check of the spelled phone",
                               [](benchmark::State& state) {
                                 std::string handle = "+1 (555) 123-4567";
                                 for (auto _ : state) {
                                   benchmark::DoNotOptimize(handle.data());
                                   benchmark::DoNotOptimize(asciiPhoneCheck(handle));
                                 }
                               });
}

void registerTimes() {
  const std::pair<const char*, std::int64_t> stamps[] = {
      {"nanoseconds", 700000000000000000},
      {"seconds", 700000000},
      {"before 2001", -86400},
  };
  for (const auto& [name, stamp] : stamps) {
    benchmark::RegisterBenchmark((std::string("isoTime/") + name).c_str(),
                                 [stamp = stamp](benchmark::State& state) {
                                   std::int64_t t = stamp;
                                   for (auto _ : state) {
                                     benchmark::DoNotOptimize(t);
                                     benchmark::DoNotOptimize(msgbridge::isoTime(t));
                                   }
                                 });
  }
  // The C library's own formatting of the same instant.
  benchmark::RegisterBenchmark("isoTime/baseline gmtime_r and strftime", [](benchmark::State& state) {
    std::time_t t = msgbridge::appleEpoch + 700000000;
    for (auto _ : state) {
      benchmark::DoNotOptimize(t);
      std::tm parts{};
      gmtime_r(&t, &parts);
      char buffer[32];
      std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
      std::string text(buffer, n);
      benchmark::DoNotOptimize(text);
    }
  });
}

[[maybe_unused]] const bool registered = [] {
  registerHandles();
  registerTimes();
  return true;
}();

}  // namespace
