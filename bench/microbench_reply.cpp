// The reply of a 40-message read: building the JSON of 40 message maps and
// writing it out, against copying the finished reply's bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/reply.h"
#include "sample_texts.h"
#include "store/iso_time.h"

namespace {

using msgbridge::bench::sampleText;
using msgbridge::bench::Script;

struct Message {
  std::int64_t id;
  bool fromMe;
  std::int64_t date;
  std::string text;
  bool attachment;
};

// Forty messages as a conversation holds them: mostly short texts, some
// longer, emoji here and there, one at the 4000-character cut, attachments.
std::vector<Message> conversation() {
  std::vector<Message> messages;
  for (std::int64_t i = 0; i < 40; ++i) {
    Script script = i % 5 == 3 ? Script::mixed : i % 11 == 7 ? Script::emoji : Script::ascii;
    std::size_t bytes = i == 20 ? 4000 : i % 9 == 4 ? 300 : 12 + static_cast<std::size_t>(i * 7 % 60);
    messages.push_back({812345678 + i, i % 3 == 0, 760000000000000000 + i * 61000000000,
                        i % 13 == 6 ? std::string() : sampleText(script, bytes), i % 13 == 6});
  }
  return messages;
}

msgbridge::Reply build(const std::vector<Message>& messages) {
  nlohmann::json list = nlohmann::json::array();
  for (const Message& m : messages) {
    list.push_back({{"id", m.id},
                    {"fromMe", m.fromMe},
                    {"sentAt", msgbridge::isoTime(m.date)},
                    {"text", m.text},
                    {"attachment", m.attachment}});
  }
  return {{"messages", std::move(list)}, {"unreadable", 0}};
}

void buildReply(benchmark::State& state) {
  const std::vector<Message> messages = conversation();
  for (auto _ : state) {
    msgbridge::Reply reply = build(messages);
    benchmark::DoNotOptimize(reply);
  }
}

void buildAndWrite(benchmark::State& state) {
  const std::vector<Message> messages = conversation();
  for (auto _ : state) {
    std::optional<std::string> bytes = msgbridge::serialise(build(messages));
    benchmark::DoNotOptimize(bytes);
  }
}

void writeBuilt(benchmark::State& state) {
  const msgbridge::Reply reply = build(conversation());
  for (auto _ : state) {
    std::optional<std::string> bytes = msgbridge::serialise(reply);
    benchmark::DoNotOptimize(bytes);
  }
}

void copyBytes(benchmark::State& state) {
  const std::string bytes = *msgbridge::serialise(build(conversation()));
  state.SetLabel(std::to_string(bytes.size()) + " bytes");
  for (auto _ : state) {
    std::string copy = bytes;
    benchmark::DoNotOptimize(copy);
  }
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("read reply 40/build", buildReply);
  benchmark::RegisterBenchmark("read reply 40/build and serialise", buildAndWrite);
  benchmark::RegisterBenchmark("read reply 40/serialise the built reply", writeBuilt);
  benchmark::RegisterBenchmark("read reply 40/baseline copy of the reply bytes", copyBytes);
  return true;
}();

}  // namespace
