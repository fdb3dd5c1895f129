// The text services on the read job's path: pulling a message's string out of
// its archive, counting characters and cutting at 4000 of them.

#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "sample_texts.h"
#include "store/value.h"
#include "support/archive_builder.h"
#include "text/unicode.h"
#include "text/words.h"

namespace {

using msgbridge::bench::sampleText;
using msgbridge::bench::Script;
using msgbridge::bench::scriptNames;

using msgbridge::testing::archivedText;

// The UTF-8 code points of a text: what any walk over its characters costs
// at least.
std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

void registerScan(std::size_t bytes) {
  std::string group = "scan " + std::to_string(bytes) + "B";
  for (std::size_t s = 0; s < scriptNames.size(); ++s) {
    const std::vector<std::uint8_t> archive = archivedText(sampleText(static_cast<Script>(s), bytes));
    benchmark::RegisterBenchmark((group + "/" + std::string(scriptNames[s])).c_str(),
                                 [archive](benchmark::State& state) {
                                   for (auto _ : state) {
                                     auto text = msgbridge::words(std::span(archive));
                                     benchmark::DoNotOptimize(text);
                                   }
                                 });
  }
  // The whole of a row's reading: no text, the archive, then cleaning.
  msgbridge::Value body = archivedText(sampleText(Script::mixed, bytes));
  benchmark::RegisterBenchmark((group + "/row mixed (words of text and body)").c_str(),
                               [body](benchmark::State& state) {
                                 const msgbridge::Value none;
                                 for (auto _ : state) {
                                   auto text = msgbridge::words(none, body);
                                   benchmark::DoNotOptimize(text);
                                 }
                               });
  // Copying the string's bytes out is the least a scan must do.
  std::string plain = sampleText(Script::ascii, bytes);
  benchmark::RegisterBenchmark((group + "/baseline copy of the ascii bytes").c_str(),
                               [plain](benchmark::State& state) {
                                 for (auto _ : state) {
                                   std::string copy(plain.size(), '\0');
                                   std::memcpy(copy.data(), plain.data(), plain.size());
                                   benchmark::DoNotOptimize(copy);
                                 }
                               });
}

void registerCount(std::size_t bytes) {
  std::string group = "characterCount " + std::to_string(bytes) + "B";
  for (std::size_t s = 0; s < scriptNames.size(); ++s) {
    std::string text = sampleText(static_cast<Script>(s), bytes);
    benchmark::RegisterBenchmark((group + "/" + std::string(scriptNames[s])).c_str(),
                                 [text](benchmark::State& state) {
                                   for (auto _ : state) benchmark::DoNotOptimize(msgbridge::characterCount(text));
                                 });
  }
  std::string plain = sampleText(Script::ascii, bytes);
  benchmark::RegisterBenchmark((group + "/baseline code points of the ascii text").c_str(),
                               [plain](benchmark::State& state) {
                                 for (auto _ : state) {
                                   benchmark::DoNotOptimize(plain.data());
                                   benchmark::DoNotOptimize(codePoints(plain));
                                 }
                               });
}

// The reply's cut: texts long enough to hold more than 4000 characters.
void registerCut() {
  const std::string group = "firstCharacters 4000";
  const std::pair<Script, std::size_t> cases[] = {
      {Script::ascii, 20000}, {Script::emoji, 80000}, {Script::cjk, 20000}, {Script::mixed, 20000}};
  for (const auto& [script, bytes] : cases) {
    std::string text = sampleText(script, bytes);
    benchmark::RegisterBenchmark((group + "/" + std::string(scriptNames[static_cast<std::size_t>(script)]) + " of " +
                                  std::to_string(bytes) + "B").c_str(),
                                 [text](benchmark::State& state) {
                                   for (auto _ : state) benchmark::DoNotOptimize(msgbridge::firstCharacters(text, 4000));
                                 });
  }
  std::string plain = sampleText(Script::ascii, 20000);
  benchmark::RegisterBenchmark((group + "/baseline code points of ascii 20000B").c_str(),
                               [plain](benchmark::State& state) {
                                 for (auto _ : state) {
                                   benchmark::DoNotOptimize(plain.data());
                                   benchmark::DoNotOptimize(codePoints(plain));
                                 }
                               });
}

[[maybe_unused]] const bool registered = [] {
  for (std::size_t bytes : {30, 300, 20000}) registerScan(bytes);
  for (std::size_t bytes : {30, 4000}) registerCount(bytes);
  registerCut();
  return true;
}();

}  // namespace
