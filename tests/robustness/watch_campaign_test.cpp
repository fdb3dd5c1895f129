// A fault campaign against a watch. A live writer records messages in
// random bursts across many conversations while the store is checkpointed,
// its WAL and index recreated, replaced by a copy of itself and locked; the
// watch is killed at random moments and started again from the last
// "newer" it gave; at the end another store takes the store's place. Every
// message of a one-to-one conversation is given, none given before a kept
// "newer" is given again (a photo may come again once whole), nothing else
// is given, the watch ends only as asked, and the store is never written.
//
// MSGBRIDGE_WATCH_SEED replays a campaign (ctest sets a fixed one; run by
// hand without it, each run draws its own); MSGBRIDGE_WATCH_SECONDS sets
// how long the writer writes (24 s by default).
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/iso_time.h"
#include "support/campaign_writer.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::CampaignLog;
using testing::CampaignWriter;
using testing::RunningTool;
using testing::Written;
using testing::WrittenMessage;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// How soon a running watch gives what was recorded, at the latest: it looks
// at every change it is told of, and asks the store every 5 s.
constexpr milliseconds lively = 8s;

std::uint64_t numberFrom(const char* variable, std::uint64_t otherwise) {
  const char* given = std::getenv(variable);
  return given != nullptr && *given != '\0' ? std::stoull(given) : otherwise;
}

// A line as the test read it.
struct Given {
  json line;
  std::int64_t readAt = 0;  // store time
  int run = 0;
  bool kept = false;  // a "newer" of its run came after it: the next run starts past it
};

// When a run of the watch went, in store time.
struct RunSpan {
  std::int64_t started = 0;
  std::int64_t ended = std::numeric_limits<std::int64_t>::max();  // still running
};

// The runs of the watch, one after another, and every line they gave.
class Watches {
 public:
  Watches(const std::filesystem::path& home, CampaignLog& log) : home_(home), log_(log) {}

  // Starts a watch from the last "newer" read, or from now before any.
  void start() {
    ++runs_;
    first_ = true;
    json request = {{"files", true}, {"details", true}};
    if (kept_) request["newer"] = *kept_;
    from_ = kept_;
    spans.push_back({storeNow()});
    tool_ = std::make_unique<RunningTool>(std::vector<std::string>{"watch"}, request.dump(), home_);
    log_.add("watch " + std::to_string(runs_) + " started, pid " + std::to_string(tool_->pid()));
  }

  // Reads what the watch gives for the time; false when it ended by itself.
  bool read(milliseconds time) {
    const auto until = Clock::now() + time;
    for (auto left = time; left > 0ms;
         left = std::chrono::duration_cast<milliseconds>(until - Clock::now())) {
      if (std::optional<std::string> line = tool_->line(std::min(left, milliseconds(100)))) {
        take(*line);
      } else if (const int status = tool_->wait(0ms); status != -1) {
        spans.back().ended = std::min(spans.back().ended, storeNow());
        faults.push_back("watch " + std::to_string(runs_) + " ended by itself, status " +
                         std::to_string(status));
        return false;
      }
    }
    return true;
  }

  // Stops the watch with the signal and reads what it wrote before it
  // ended; its status, as RunningTool gives it.
  int stop(int signal) {
    if (const int status = tool_->wait(0ms); status != -1) return status;
    spans.back().ended = storeNow();
    tool_->signal(signal);
    log_.add(std::string("watch ") + std::to_string(runs_) +
             (signal == SIGKILL ? " killed" : " terminated"));
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until) {
      std::optional<std::string> line = tool_->line(2s);
      if (!line) break;
      take(*line);
    }
    return tool_->wait(5s);
  }

  // What the watch writes until its output ends, at most for the time.
  std::vector<std::string> rest(milliseconds time) {
    std::vector<std::string> lines;
    const auto until = Clock::now() + time;
    while (Clock::now() < until) {
      std::optional<std::string> line = tool_->line(milliseconds(100));
      if (line)
        lines.push_back(*line);
      else if (tool_->wait(0ms) != -1)
        break;
    }
    return lines;
  }
  int wait(milliseconds time) { return tool_->wait(time); }
  int runs() const { return runs_; }
  // Whether the watch has given its first line: it has taken SIGTERM and
  // SIGINT as asks to stop by then (before, they end it as they end any
  // process).
  bool begun() const { return !first_; }

  std::vector<Given> given;
  std::vector<RunSpan> spans;       // by run, from 1
  std::vector<std::string> faults;  // of the runs themselves: their ends, their first lines

 private:
  void take(const std::string& text) {
    json line = json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object()) {
      faults.push_back("watch " + std::to_string(runs_) + " wrote no JSON object: " + text);
      return;
    }
    if (first_ && (!line.contains("newer") || (from_ && line["newer"] != *from_))) {
      faults.push_back("watch " + std::to_string(runs_) + " began with " + text +
                       (from_ ? ", not the newer it started from" : ", not a newer"));
    }
    first_ = false;
    if (line.contains("newer") && line["newer"].is_string()) {
      kept_ = line["newer"].get<std::string>();
      for (auto at = given.rbegin(); at != given.rend() && at->run == runs_ && !at->kept; ++at) {
        at->kept = true;
      }
    }
    given.push_back({std::move(line), storeNow(), runs_, false});
  }

  std::filesystem::path home_;
  CampaignLog& log_;
  std::unique_ptr<RunningTool> tool_;
  std::optional<std::string> kept_, from_;
  int runs_ = 0;
  bool first_ = true;
};

// What the lines must be, against what the writer wrote.
class Oracle {
 public:
  explicit Oracle(const CampaignWriter& writer) : writer_(writer) {}

  bool oneToOne(const WrittenMessage& m) const { return writer_.chats().at(m.chat).style == 45; }
  // A message a watch must give: recorded while watched in a one-to-one
  // conversation, ordinary (every scheduled one is due and sent by the end).
  bool owed(const WrittenMessage& m) const {
    return !m.beforeWatch && oneToOne(m) && m.kind != Written::tapback;
  }

  // What is still owed: messages never given before a kept "newer", and
  // tapbacks on one-to-one messages whose latest kept line lacks them.
  std::vector<std::string> missing(const std::vector<Given>& given) const {
    std::set<std::int64_t> messages;
    std::map<std::int64_t, const json*> latest;
    for (const Given& g : given) {
      if (!g.kept) continue;
      for (const char* key : {"message", "changed"}) {
        if (!g.line.contains(key)) continue;
        const std::int64_t id = g.line[key].value("id", std::int64_t{0});
        if (std::string(key) == "message") messages.insert(id);
        latest[id] = &g.line[key];
      }
    }
    std::vector<std::string> out;
    for (const auto& [id, m] : writer_.messages()) {
      if (owed(m) && !messages.contains(id)) out.push_back(describe(id) + " never given");
      if (m.kind != Written::tapback || m.beforeWatch || !oneToOne(m)) continue;
      const auto found = latest.find(*m.target);
      if (found == latest.end() || found->second->value("reactions", json::array()).empty()) {
        out.push_back("tapback " + std::to_string(id) + " never shown on " + describe(*m.target));
      }
    }
    return out;
  }

  // Messages a run did not give within the bound after they were whole,
  // though it ran on past it (and no run before had given them before the
  // newer it started from): a watch a fault left deaf, which a restart hides.
  std::vector<std::string> late(const std::vector<Given>& given, const std::vector<RunSpan>& spans,
                                std::int64_t bound) const {
    std::map<std::int64_t, std::int64_t> kept;                  // by id: first read
    std::map<std::pair<int, std::int64_t>, std::int64_t> gave;  // by run and id: first read
    for (const Given& g : given) {
      if (!g.line.contains("message")) continue;
      const std::int64_t id = g.line["message"].value("id", std::int64_t{0});
      gave.emplace(std::pair(g.run, id), g.readAt);
      if (g.kept) kept.emplace(id, g.readAt);
    }
    std::vector<std::string> out;
    for (const auto& [id, m] : writer_.messages()) {
      for (int run = 1; owed(m) && run <= static_cast<int>(spans.size()); ++run) {
        const RunSpan& span = spans[static_cast<std::size_t>(run - 1)];
        if (span.started > m.wholeAt || span.ended - bound < m.wholeAt) continue;
        if (kept.contains(id) && kept[id] <= span.started) continue;
        const auto found = gave.find({run, id});
        if (found != gave.end() && found->second - m.wholeAt <= bound) continue;
        out.push_back(describe(id) + " whole at " + std::to_string(m.wholeAt) + " but " +
                      (found == gave.end()
                           ? "never given by watch " + std::to_string(run)
                           : "given by watch " + std::to_string(run) + " " +
                                 std::to_string((found->second - m.wholeAt) / 1000000) +
                                 " ms after") +
                      ", which ran on " + std::to_string((span.ended - m.wholeAt) / 1000000) +
                      " ms after it was whole");
      }
    }
    return out;
  }

  // Lines that must not be: a message of a group chat, a tapback row, one
  // recorded before the watch began, a scheduled one before its time, one
  // not as written, or one given again past a kept "newer".
  std::vector<std::string> wrong(const std::vector<Given>& given) const {
    std::vector<std::string> out;
    std::map<std::int64_t, std::vector<const Given*>> kept;  // message lines, by id
    for (const Given& g : given) {
      const bool message = g.line.contains("message");
      if (!message && !g.line.contains("changed")) {
        if (!g.line.contains("newer")) out.push_back("an unknown line: " + g.line.dump());
        continue;
      }
      const json& m = g.line[message ? "message" : "changed"];
      const std::int64_t id = m.value("id", std::int64_t{-1});
      const std::string where = " in watch " + std::to_string(g.run) + ": " + g.line.dump();
      const auto found = writer_.messages().find(id);
      if (found == writer_.messages().end()) {
        out.push_back("a message the writer never wrote" + where);
        continue;
      }
      const WrittenMessage& w = found->second;
      if (!oneToOne(w)) out.push_back("a group chat's message" + where);
      if (w.kind == Written::tapback) out.push_back("a tapback row as a message" + where);
      if (message && w.beforeWatch) out.push_back("a message from before the watch" + where);
      if (w.kind == Written::scheduled && g.readAt < w.date) {
        out.push_back("a scheduled message before its time" + where);
      }
      const json expected = {{"id", id},
                             {"fromMe", w.fromMe},
                             {"sentAt", isoTime(w.date)},
                             {"text", w.kind == Written::photo ? "" : w.text}};
      for (const auto& [key, value] : expected.items()) {
        if (m.value(key, json()) != value) out.push_back("not as written (" + key + ")" + where);
      }
      if (g.line.value("handle", "") != writer_.chats().at(w.chat).identifier) {
        out.push_back("under another handle" + where);
      }
      if (!message || !g.kept) continue;
      // A photo read before its file was joined may come again once whole,
      // nothing else. The files of a page are looked up after its messages,
      // so such a photo's first line can hold a file joined in between.
      std::vector<const Given*>& before = kept[id];
      if (!before.empty() && w.kind != Written::photo) {
        out.push_back("given again (first in watch " + std::to_string(before.front()->run) + ")" +
                      where);
      }
      before.push_back(&g);
    }
    return out;
  }

 private:
  std::string describe(std::int64_t id) const {
    static const char* const kinds[] = {"ordinary",  "late-joined", "photo",
                                        "scheduled", "late-synced", "tapback"};
    const WrittenMessage& m = writer_.messages().at(id);
    return std::string(kinds[static_cast<int>(m.kind)]) + " message " + std::to_string(id) +
           " of chat " + std::to_string(m.chat);
  }

  const CampaignWriter& writer_;
};

// Every line read, and every row written, for a look at a failure: times
// in ms since the first watch started.
void keepLines(const std::filesystem::path& file, const Watches& watches,
               const CampaignWriter& writer) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) return;
  const auto ms = [&](std::int64_t at) {
    return static_cast<long long>((at - watches.spans.front().started) / 1000000);
  };
  for (const Given& g : watches.given) {
    std::fprintf(out, "watch %d at %lld%s: %s\n", g.run, ms(g.readAt), g.kept ? "" : " (not kept)",
                 g.line.dump().c_str());
  }
  for (const auto& [id, m] : writer.messages()) {
    std::fprintf(out, "row %lld: kind %d, chat %lld, date %lld, whole at %lld\n",
                 static_cast<long long>(id), static_cast<int>(m.kind),
                 static_cast<long long>(m.chat), ms(m.date), ms(m.wholeAt));
  }
  std::fclose(out);
}

// At most the first few, for a readable failure.
std::vector<std::string> firstOf(std::vector<std::string> all, std::size_t most = 20) {
  if (all.size() > most) {
    const std::size_t more = all.size() - most;
    all.resize(most);
    all.push_back("... and " + std::to_string(more) + " more");
  }
  return all;
}

// The ids of the message lines the watch gives up to the next "newer",
// waiting at most the time; nothing when no newer came by then.
std::optional<std::vector<std::int64_t>> nextBatch(RunningTool& watch, milliseconds time) {
  std::vector<std::int64_t> ids;
  for (const auto until = Clock::now() + time; Clock::now() < until;) {
    const std::optional<std::string> line =
        watch.line(std::chrono::duration_cast<milliseconds>(until - Clock::now()));
    if (!line) break;
    const json given = json::parse(*line, nullptr, false);
    if (given.contains("newer")) return ids;
    if (given.contains("message")) ids.push_back(given["message"].value("id", std::int64_t{0}));
  }
  return std::nullopt;
}

// The shortest sequence of the campaign's that leaves a watch deaf: the WAL
// and its index deleted and made anew (after a whole checkpoint, so that
// nothing is lost) and a message recorded, all between two looks of the
// watch (here within the moment it waits after a look).
TEST(WatchCampaignTest, AWalAndIndexMadeAnewBetweenTwoLooksLeaveTheWatchHearing) {
  testing::TempDir home;
  const auto file = home / "Library/Messages/chat.db";
  std::optional<testing::StoreFixture> store(std::in_place, file);
  store->exec("PRAGMA journal_mode = WAL");
  const std::int64_t chat = store->addChat("+15551234567");
  RunningTool watch({"watch"}, "{}", home.path());
  ASSERT_EQ(nextBatch(watch, 10s), std::vector<std::int64_t>{});
  const std::int64_t first = store->addMessage(chat, {.text = "first", .date = storeNow()});
  ASSERT_EQ(nextBatch(watch, lively), std::vector<std::int64_t>{first});

  store->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  store.reset();
  for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(file.string() + side);
  store.emplace(file, "");
  const std::int64_t after = store->addMessage(chat, {.text = "after", .date = storeNow()});
  EXPECT_EQ(nextBatch(watch, lively), std::vector<std::int64_t>{after});
}

TEST(WatchCampaignTest, EveryMessageOnceThroughFaultsAndRestarts) {
  const std::uint64_t seed = numberFrom("MSGBRIDGE_WATCH_SEED", std::random_device{}());
  const milliseconds length(1000 * numberFrom("MSGBRIDGE_WATCH_SECONDS", 24));
  std::printf("watch campaign: seed %llu (MSGBRIDGE_WATCH_SEED=%llu replays it)\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  RecordProperty("seed", std::to_string(seed));

  testing::TempDir home;
  const auto store = home / "Library/Messages/chat.db";
  CampaignLog log;
  CampaignWriter writer(store, seed, log);
  Watches watches(home.path(), log);
  watches.start();
  // The writer begins once the first watch has taken its starting point.
  for (const auto until = Clock::now() + 10s; watches.given.empty() && Clock::now() < until;) {
    if (!watches.read(100ms)) break;
  }
  ASSERT_FALSE(watches.given.empty()) << "the first watch gave no newer";
  writer.start(length);

  // Killed (now and then terminated) at random moments, a few early in
  // their first catch-up, and started again from the last newer read. From
  // three fifths of the writing on, when the writer makes a fault of each
  // kind once more, the watch runs on to the end, so that one a fault left
  // deaf shows.
  std::mt19937_64 random(seed ^ 0x9e3779b97f4a7c15u);
  const auto calm = Clock::now() + length * 3 / 5;
  bool ended = false;
  while (!writer.done() && !ended) {
    const auto until =
        Clock::now() + milliseconds(random() % 5 == 0 ? random() % 150 : 150 + random() % 2850);
    while (!ended && !writer.done() && (Clock::now() < until || Clock::now() >= calm)) {
      ended = !watches.read(100ms);
    }
    if (ended || writer.done()) break;
    const int signal = random() % 5 == 0 && watches.begun() ? SIGTERM : SIGKILL;
    const int status = watches.stop(signal);
    if (status != (signal == SIGKILL ? 128 + SIGKILL : 0)) {
      watches.faults.push_back("watch " + std::to_string(watches.runs()) + " ended with " +
                               std::to_string(status) + " on signal " + std::to_string(signal));
    }
    watches.start();
  }
  writer.finish();
  EXPECT_EQ(writer.failure(), "");

  // The watch running now gives all that is still owed, in a bounded time.
  const Oracle oracle(writer);
  for (const auto until = Clock::now() + 20s;
       Clock::now() < until && !oracle.missing(watches.given).empty();) {
    if (!watches.read(200ms)) break;
  }
  EXPECT_EQ(firstOf(oracle.missing(watches.given)), std::vector<std::string>{});

  // The store holds what the writer wrote, no more; and a watch started
  // again on the quiet store leaves the file as it was.
  EXPECT_EQ(CampaignWriter::rowsOf(store), writer.expectedRows());
  const auto before = testing::snapshotTree(store.parent_path()).at("chat.db");
  for (const auto until = Clock::now() + 10s; !watches.begun() && Clock::now() < until;) {
    if (!watches.read(100ms)) break;
  }
  EXPECT_EQ(watches.stop(SIGTERM), 0);
  watches.start();
  watches.read(1s);
  EXPECT_EQ(testing::snapshotTree(store.parent_path()).at("chat.db"), before);
  EXPECT_EQ(firstOf(oracle.wrong(watches.given)), std::vector<std::string>{});
  EXPECT_EQ(firstOf(oracle.late(watches.given, watches.spans, lively.count() * 1000000)),
            std::vector<std::string>{});

  // Another store in its place, as a restore puts it: the watch ends with 10.
  testing::TempDir other;
  {
    testing::StoreFixture another(other / "chat.db");
    another.exec("PRAGMA journal_mode = WAL");
    const std::int64_t chat = another.addChat(writer.chats().begin()->second.identifier);
    for (int k = 0; k < 3; ++k) another.addMessage(chat, {.text = "elsewhere", .date = storeNow()});
  }
  for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(store.string() + side);
  std::filesystem::rename(other / "chat.db", store);
  log.add("another store in place");
  for (const std::string& line : watches.rest(10s)) {
    if (line.find("\"newer\"") == std::string::npos) {
      ADD_FAILURE() << "after another store: " << line;
    }
  }
  EXPECT_EQ(watches.wait(2s), 10);
  EXPECT_EQ(watches.faults, std::vector<std::string>{});

  std::printf("watch campaign: %zu rows written; %s; %d watches, %zu lines\n",
              writer.messages().size(), writer.faultCounts().c_str(), watches.runs(),
              watches.given.size());
  if (HasFailure()) {
    std::printf("watch campaign %llu, what happened (every line in %s):\n",
                static_cast<unsigned long long>(seed), (home / "lines.txt").c_str());
    for (const std::string& entry : log.entries()) std::printf("  %s\n", entry.c_str());
    keepLines(home / "lines.txt", watches, writer);
  }
}

}  // namespace
}  // namespace msgbridge
