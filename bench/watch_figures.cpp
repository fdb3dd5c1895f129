// The figures of a running watch, each printed with how it was measured and
// against its target, all in one run: the CPU an idle minute costs, how soon
// a live message reaches the reader, a burst caught up against read's pages
// over the same messages, and the memory held while a million messages go
// by. It asserts nothing: it prints.
//
//   msgbridge_watch_figures [--only idle,latency,throughput,memory] [--idle S]
//       [--messages N] [--burst N] [--memory N] [--memory-burst N]
//       [--conversations N] [--history N] [--synchronous off|normal|full]
//       [--bare-layout] [--tool PATH] [--dir DIR] [--keep]
//
// Each part runs on a home of its own made here from the tests' store
// layout, written by this process as Messages writes: each message's row
// and its chat join in one transaction, in WAL mode.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "store/iso_time.h"
#include "support/database.h"
#include "support/store_schema.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using msgbridge::storeNow;
using msgbridge::platform::UniqueFd;
using msgbridge::testing::Database;
using msgbridge::testing::Statement;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::int64_t storeSecond = 1000000000;  // store time is in nanoseconds
constexpr std::int64_t storeHour = 3600 * storeSecond;

struct Options {
  std::set<std::string> parts{"idle", "latency", "throughput", "memory"};
  std::int64_t idleSeconds = 60;
  std::int64_t messages = 1000;  // of the latency
  std::int64_t burst = 100000;
  std::int64_t memory = 1000000;
  std::int64_t memoryBurst = 10000;
  std::int64_t conversations = 200;
  std::int64_t history = 100000;  // messages in each home before a part starts
  std::string synchronous = "normal";
  bool bareLayout = false;
  fs::path tool = MSGBRIDGE_TOOL;
  fs::path dir = fs::temp_directory_path();
  bool keep = false;
};

double ms(Clock::duration time) { return std::chrono::duration<double, std::milli>(time).count(); }

// Messages' own indexes that the watch's and read's statements go through on
// a Mac's store (bench/generator/messages_indexes.h) and that the tests'
// layout leaves out: the look for messages not whole yet (by date, then
// their chat join by message), and the scheduled ones.
constexpr std::string_view macIndexes = R"sql(
CREATE INDEX chat_message_join_idx_message_id_only ON chat_message_join(message_id);
CREATE INDEX message_idx_date ON message(date);
CREATE INDEX message_idx_is_scheduled_message ON message(schedule_type, rowid)
  WHERE schedule_type=2;
)sql";

// A home of its own with a store of one-to-one conversations, each with some
// history, and the connection that writes it as Messages would.
class Home {
 public:
  explicit Home(const Options& options) : keep_(options.keep) {
    std::string name = (options.dir / "watch-figures-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
    path_ = name;
    if (keep_) std::printf("  home kept at %s\n", name.c_str());
    fs::create_directories(store().parent_path());
    db_.emplace(store());
    db_->exec(msgbridge::testing::storeSchema);
    if (!options.bareLayout) {
      db_->exec(msgbridge::testing::joinDateTrigger);
      db_->exec(macIndexes);
    }
    db_->exec("PRAGMA journal_mode = WAL");
    db_->exec("PRAGMA synchronous = " + options.synchronous);
    prepare();
    Statement chat = db_->prepare(
        "INSERT INTO chat (guid, style, chat_identifier, service_name) VALUES (:guid, 45,"
        " :identifier, 'iMessage')");
    for (std::int64_t k = 1; k <= options.conversations; ++k) {
      handles_.push_back("+" + std::to_string(15550000000 + k));
      chat.bind(":guid", "iMessage;-;" + handles_.back())
          .bind(":identifier", handles_.back())
          .run();
    }
    // The history: dated over the two years before yesterday, oldest first.
    const std::int64_t from = storeNow() - 2 * 365 * 24 * storeHour;
    const std::int64_t span = 2 * 365 * 24 * storeHour - 24 * storeHour;
    begin();
    for (std::int64_t k = 0; k < options.history; ++k) {
      record(1 + k % options.conversations, from + span / options.history * k);
    }
    commit();
    // A store Messages has used carries the planner's statistics.
    db_->exec("ANALYZE");
    db_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    prepare();
  }
  ~Home() {
    join_.reset();
    message_.reset();
    db_.reset();
    std::error_code ignored;
    if (!keep_) fs::remove_all(path_, ignored);
  }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  const fs::path& path() const { return path_; }
  fs::path store() const { return path_ / "Library/Messages/chat.db"; }
  const std::vector<std::string>& handles() const { return handles_; }
  std::int64_t chats() const { return static_cast<std::int64_t>(handles_.size()); }

  void begin() { db_->exec("BEGIN"); }
  void commit() { db_->exec("COMMIT"); }
  // Records a message and its join to the chat (ROWID 1 on) in the
  // transaction open: gives its id.
  std::int64_t record(std::int64_t chat, std::int64_t date) {
    ++made_;
    message_->bind(":guid", "bench-" + std::to_string(made_))
        .bind(":text", "message " + std::to_string(made_) + ": see you at the station at six")
        .bind(":date", date)
        .bind(":fromMe", made_ % 3 == 0 ? 1 : 0)
        .run();
    const std::int64_t id = db_->lastRowid();
    join_->bind(":chat", chat).bind(":message", id).bind(":date", date).run();
    return id;
  }

 private:
  // Made again after the schema changed: a statement SQLite prepares anew
  // by itself frees the parameter names the helper keeps.
  void prepare() {
    join_.reset();
    message_.reset();
    message_.emplace(db_->prepare(
        "INSERT INTO message (guid, text, service, date, is_from_me) VALUES (:guid, :text,"
        " 'iMessage', :date, :fromMe)"));
    join_.emplace(db_->prepare(
        "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (:chat,"
        " :message, :date)"));
  }

  fs::path path_;
  bool keep_;
  std::optional<Database> db_;
  std::optional<Statement> message_, join_;
  std::vector<std::string> handles_;
  std::int64_t made_ = 0;
};

// A run of the tool with the home as HOME: its request written to its
// standard input, which is then closed, its standard output a pipe for the
// caller, its errors appended to errors.txt in the home.
class Run {
 public:
  Run(const Options& options, const Home& home, const char* job, std::string_view request) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    UniqueFd inRead(in[0]), inWrite(in[1]), outWrite(out[1]);
    out_ = UniqueFd(out[0]);
    const std::string errors = (home.path() / "errors.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "HOME=", 5) != 0) env.emplace_back(*entry);
    }
    env.push_back("HOME=" + home.path().string());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string tool = options.tool.string(), name = job;
    char* argv[] = {tool.data(), name.data(), nullptr};
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + tool);
    inRead.reset();
    outWrite.reset();
    // A request is small: the pipe takes it whole.
    if (::write(inWrite.get(), request.data(), request.size()) !=
        static_cast<ssize_t>(request.size())) {
      throw std::runtime_error("the request did not reach the tool");
    }
  }
  ~Run() { stop(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  pid_t pid() const { return pid_; }
  int output() const { return out_.get(); }

  // Waits for its end: its exit status, 128 + the signal that ended it.
  int wait(rusage* used = nullptr) {
    if (status_ != -1) return status_;
    rusage ignored{};
    int status = 0;
    while (::wait4(pid_, &status, 0, used != nullptr ? used : &ignored) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  // Asks it to stop (SIGTERM) and waits; kills it after 10 s.
  void stop() {
    if (status_ != -1) return;
    ::kill(pid_, SIGTERM);
    for (int k = 0; k < 1000; ++k) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    ::kill(pid_, SIGKILL);
    wait();
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  UniqueFd out_;
};

// A watch of every conversation, its lines read on a thread of their own as
// they come, each stamped when read(2) gave it here.
class Watch {
 public:
  Watch(const Options& options, const Home& home)
      : run_(options, home, "watch", "{}"), reader_([this] { read(); }) {
    if (!awaitNewers(1, 30s)) {
      run_.stop();
      reader_.join();
      throw std::runtime_error("the watch gave no first newer line");
    }
  }
  ~Watch() {
    run_.stop();
    reader_.join();
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  pid_t pid() const { return run_.pid(); }

  // Whether count message lines (count newer lines) came within the time.
  bool awaitMessages(std::size_t count, Clock::duration time) {
    std::unique_lock lock(mutex_);
    return came_.wait_for(lock, time, [&] { return messages_ >= count || ended_; }) &&
           messages_ >= count;
  }
  bool awaitNewers(std::size_t count, Clock::duration time) {
    std::unique_lock lock(mutex_);
    return came_.wait_for(lock, time, [&] { return newers_ >= count || ended_; }) &&
           newers_ >= count;
  }
  std::size_t messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::size_t newers() {
    std::lock_guard lock(mutex_);
    return newers_;
  }
  // When the line of the message of that id came, if it did.
  std::optional<Clock::time_point> arrival(std::int64_t id) {
    std::lock_guard lock(mutex_);
    if (id < 0 || static_cast<std::size_t>(id) >= arrivals_.size() || !arrivals_[id]) return {};
    return arrivals_[id];
  }
  Clock::time_point lastMessage() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  Clock::time_point firstMessage() {
    std::lock_guard lock(mutex_);
    return first_;
  }

 private:
  void read() {
    std::string pending;
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t got = ::read(run_.output(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      const Clock::time_point at = Clock::now();
      pending.append(buffer.data(), static_cast<std::size_t>(got));
      std::lock_guard lock(mutex_);
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
           start = end + 1) {
        take(std::string_view(pending).substr(start, end - start), at);
      }
      pending.erase(0, start);
      came_.notify_all();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    came_.notify_all();
  }
  // The keys of a line come sorted: a message's "id" is the first "id" key
  // after "message" (a text's quotes come escaped).
  void take(std::string_view line, Clock::time_point at) {
    if (line.starts_with("{\"newer\"")) {
      ++newers_;
      return;
    }
    const std::size_t message = line.find("\"message\":{");
    if (message == std::string_view::npos) return;
    const std::size_t key = line.find("\"id\":", message);
    if (key == std::string_view::npos) return;
    const auto id = static_cast<std::size_t>(std::strtoll(line.data() + key + 5, nullptr, 10));
    if (id >= arrivals_.size()) arrivals_.resize(std::max(id + 1, arrivals_.size() * 2));
    arrivals_[id] = at;
    if (messages_++ == 0) first_ = at;
    last_ = at;
  }

  Run run_;
  std::mutex mutex_;
  std::condition_variable came_;
  std::vector<std::optional<Clock::time_point>> arrivals_;  // by message id
  std::size_t messages_ = 0, newers_ = 0;
  Clock::time_point first_, last_;
  bool ended_ = false;
  std::thread reader_;  // last: it starts once the rest is made
};

// What /proc tells of a process: its on-CPU time, summed over its threads
// (schedstat's first field, nanoseconds), utime + stime (stat, clock ticks),
// its context switches summed over its threads, its memory (status, KiB):
// resident, its peak, and the resident part that is the process's own (anon:
// the heap, SQLite's page cache) or mapped from files (the store's -shm).
struct Usage {
  std::int64_t onCpu = 0, ticks = 0, voluntary = 0, involuntary = 0, threads = 0;
  std::int64_t rss = 0, hwm = 0, anon = 0, file = 0;
};

std::int64_t statusField(const fs::path& file, std::string_view name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      return std::strtoll(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

Usage usageOf(pid_t pid) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  Usage used;
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator(proc / "task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    std::int64_t onCpu = 0;
    schedstat >> onCpu;
    used.onCpu += onCpu;
    used.voluntary += statusField(task.path() / "status", "voluntary_ctxt_switches");
    used.involuntary += statusField(task.path() / "status", "nonvoluntary_ctxt_switches");
  }
  std::ifstream statFile(proc / "stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // Fields 14 and 15, counted from the state, field 3, after the name's ")".
  std::istringstream fields(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
  std::vector<std::string> after{std::istream_iterator<std::string>(fields), {}};
  if (after.size() > 12) used.ticks = std::stoll(after[11]) + std::stoll(after[12]);
  used.rss = statusField(proc / "status", "VmRSS");
  used.hwm = statusField(proc / "status", "VmHWM");
  used.anon = statusField(proc / "status", "RssAnon");
  used.file = statusField(proc / "status", "RssFile") + statusField(proc / "status", "RssShmem");
  used.threads = statusField(proc / "status", "Threads");
  return used;
}

double tickMs() { return 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)); }

// One run of read: its reply, how long from its start to its end, its CPU.
struct Page {
  json reply;
  Clock::duration took{};
  double cpuMs = 0;
};

Page readPage(const Options& options, const Home& home, const json& request) {
  const Clock::time_point started = Clock::now();
  Run run(options, home, "read", request.dump());
  std::string out;
  char buffer[65536];
  for (ssize_t got; (got = ::read(run.output(), buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  rusage used{};
  const int status = run.wait(&used);
  Page page{json(), Clock::now() - started, 0};
  if (status != 0) throw std::runtime_error("read ended with " + std::to_string(status));
  page.reply = json::parse(out);
  auto cpu = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  page.cpuMs = cpu(used.ru_utime) + cpu(used.ru_stime);
  return page;
}

// The value at the fraction of the sorted values (nearest rank).
double rank(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto at =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(at, 1, sorted.size()) - 1];
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return rank(values, 0.5);
}

void idle(const Options& options) {
  std::printf("\n== Idle: a watch with nothing recorded for %lld s\n",
              static_cast<long long>(options.idleSeconds));
  Home home(options);
  // One read of the latest page, in the same home: what one lookup costs.
  std::vector<double> reads;
  for (int k = 0; k < 5; ++k) {
    reads.push_back(
        readPage(options, home, {{"handle", home.handles().front()}, {"page", ""}, {"limit", 40}})
            .cpuMs);
  }
  Watch watch(options, home);
  // Its start (the first catch-up) is no part of the idle time.
  std::this_thread::sleep_for(1s);
  const Usage before = usageOf(watch.pid());
  const Clock::time_point started = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
  const Usage after = usageOf(watch.pid());
  const double seconds = ms(Clock::now() - started) / 1000;
  const double onCpu = static_cast<double>(after.onCpu - before.onCpu) / 1e6;
  const std::int64_t wakes = after.voluntary - before.voluntary;
  std::printf(
      "  how: /proc/PID of the watch sampled 1 s after its first line and %.1f s later;\n"
      "       its standard output a pipe this process holds and reads\n",
      seconds);
  std::printf(
      "  on-CPU time (schedstat, 1st field, ns, its %lld threads summed)  %8.3f ms"
      "   target <= 5 ms   ratio %.2f\n",
      static_cast<long long>(after.threads), onCpu, onCpu / 5);
  std::printf("  utime+stime (stat, %.0f ms ticks)                              %8.0f ms\n",
              tickMs(), static_cast<double>(after.ticks - before.ticks) * tickMs());
  std::printf(
      "  wake-ups (voluntary context switches)                        %8lld"
      "   %.2f a second; involuntary %lld\n",
      static_cast<long long>(wakes), static_cast<double>(wakes) / seconds,
      static_cast<long long>(after.involuntary - before.involuntary));
  std::printf("  on-CPU time a wake-up                                         %8.1f us\n",
              wakes > 0 ? onCpu * 1000 / static_cast<double>(wakes) : 0.0);
  std::printf("  lines given meanwhile                                          %8zu\n",
              watch.messages() + watch.newers() - 1);
  const double read = median(reads);
  std::printf(
      "  baseline: one read of a latest page (limit 40), CPU (rusage), median of 5  %.2f ms;"
      " the idle minute costs %.2f of it\n",
      read, onCpu / read * 60 / seconds);
}

void latency(const Options& options) {
  constexpr int conversations = 4;
  std::printf(
      "\n== Latency: %lld messages at random intervals of 20-500 ms across %d "
      "conversations\n",
      static_cast<long long>(options.messages), conversations);
  Home home(options);
  Watch watch(options, home);
  std::mt19937_64 random(20270104);
  std::uniform_int_distribution<int> gapOf(20, 500), chatOf(1, conversations);
  struct Sent {
    std::int64_t id;
    Clock::time_point committed;
  };
  std::vector<Sent> sent;
  for (std::int64_t k = 0; k < options.messages; ++k) {
    const int gap = gapOf(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap));
    home.begin();
    const std::int64_t id = home.record(chatOf(random), storeNow());
    home.commit();
    sent.push_back({id, Clock::now()});
    if ((k + 1) % 100 == 0) {
      std::fprintf(stderr, "  ... %lld of %lld committed\n", static_cast<long long>(k + 1),
                   static_cast<long long>(options.messages));
    }
  }
  watch.awaitMessages(sent.size(), 15s);
  // A message committed within the gather window after the watch's look at
  // the one before (its line here, a moment after the look) waits for the
  // window to pass: what it took beyond that wait is the rest.
  constexpr double gatherMs = 200;
  std::vector<double> all, inWindow, rest, outside;
  std::size_t missing = 0;
  std::string which;  // the places of the missing, from 1
  // When the line of the message before came, the epoch when it did not.
  Clock::time_point before{};
  for (const Sent& each : sent) {
    const std::optional<Clock::time_point> came = watch.arrival(each.id);
    if (!came) {
      if (++missing <= 10) which += " " + std::to_string(&each - sent.data() + 1);
      before = {};
      continue;
    }
    const double took = ms(*came - each.committed);
    all.push_back(took);
    const double since = before != Clock::time_point{} ? ms(each.committed - before) : gatherMs;
    if (since < gatherMs) {
      inWindow.push_back(took);
      rest.push_back(took - (gatherMs - since));
    } else {
      outside.push_back(took);
    }
    before = *came;
  }
  std::sort(all.begin(), all.end());
  std::printf(
      "  how: a connection of this process commits BEGIN; INSERT message; INSERT\n"
      "       chat_message_join; COMMIT (WAL, synchronous=%s); steady_clock after COMMIT\n"
      "       returns, against steady_clock when read(2) of the watch's stdout gave the\n"
      "       message's line here; each interval drawn before the commit it precedes\n",
      options.synchronous.c_str());
  std::printf("  median  %8.1f ms   target <= 100 ms   ratio %.2f\n", rank(all, 0.5),
              rank(all, 0.5) / 100);
  std::printf("  p95     %8.1f ms   target <= 400 ms   ratio %.2f\n", rank(all, 0.95),
              rank(all, 0.95) / 400);
  std::printf("  p99     %8.1f ms\n  max     %8.1f ms\n  min     %8.1f ms\n", rank(all, 0.99),
              all.empty() ? 0.0 : all.back(), all.empty() ? 0.0 : all.front());
  std::printf("  given   %zu of %zu (missing %zu after 15 s%s%s)\n", all.size(), sent.size(),
              missing, missing > 0 ? ": the message(s)" : "", which.c_str());
  std::sort(inWindow.begin(), inWindow.end());
  std::sort(rest.begin(), rest.end());
  std::sort(outside.begin(), outside.end());
  std::printf(
      "  committed < 200 ms after the line before (the gather window): %4zu, median %6.1f"
      " ms, max %6.1f ms;\n    beyond the window's end: median %6.1f ms, max %6.1f ms\n",
      inWindow.size(), rank(inWindow, 0.5), inWindow.empty() ? 0.0 : inWindow.back(),
      rank(rest, 0.5), rest.empty() ? 0.0 : rest.back());
  std::printf("  committed later: %4zu, median %6.1f ms, p95 %6.1f ms, max %6.1f ms\n",
              outside.size(), rank(outside, 0.5), rank(outside, 0.95),
              outside.empty() ? 0.0 : outside.back());
  std::size_t slow = 0, early = 0;
  for (const double took : all) {
    slow += took > 1000 ? 1 : 0;
    early += took < 0 ? 1 : 0;
  }
  std::printf("  over 1 s: %zu; read here before their COMMIT returned: %zu\n", slow, early);
}

// A burst of count messages in one transaction, dated over the 12 hours up
// to it, across the home's conversations at random; gives when its COMMIT
// returned.
Clock::time_point burst(Home& home, std::int64_t count, std::mt19937_64& random,
                        double* commitMs = nullptr) {
  std::uniform_int_distribution<std::int64_t> chatOf(1, home.chats());
  const std::int64_t end = storeNow(), span = 12 * storeHour;
  home.begin();
  for (std::int64_t k = 0; k < count; ++k) {
    home.record(chatOf(random), end - span + span / count * k);
  }
  const Clock::time_point committing = Clock::now();
  home.commit();
  const Clock::time_point committed = Clock::now();
  if (commitMs != nullptr) *commitMs = ms(committed - committing);
  return committed;
}

void throughput(const Options& options) {
  std::printf("\n== Throughput: %lld messages in one transaction across %lld conversations\n",
              static_cast<long long>(options.burst), static_cast<long long>(options.conversations));
  Home home(options);
  // The cursor of each conversation's latest page, read before the burst.
  std::vector<std::string> cursors;
  for (const std::string& handle : home.handles()) {
    cursors.push_back(
        readPage(options, home, {{"handle", handle}, {"page", ""}, {"limit", 40}}).reply["newer"]);
  }
  std::mt19937_64 random(20270105);
  double commitMs = 0;
  Clock::time_point committed, last, first;
  Usage before, after;
  std::size_t given = 0;
  {
    Watch watch(options, home);
    std::this_thread::sleep_for(1s);
    before = usageOf(watch.pid());
    committed = burst(home, options.burst, random, &commitMs);
    watch.awaitMessages(static_cast<std::size_t>(options.burst), 600s);
    after = usageOf(watch.pid());
    given = watch.messages();
    first = watch.firstMessage();
    last = watch.lastMessage();
  }
  // The same messages caught up with read's pages, conversation by
  // conversation, each from the cursor its latest page gave.
  Clock::duration pages{};
  double pagesCpu = 0;
  std::size_t runs = 0, listed = 0;
  for (std::size_t k = 0; k < cursors.size(); ++k) {
    for (bool more = true; more;) {
      const Page page = readPage(
          options, home, {{"handle", home.handles()[k]}, {"page", cursors[k]}, {"limit", 40}});
      pages += page.took;
      pagesCpu += page.cpuMs;
      ++runs;
      listed += page.reply["messages"].size();
      cursors[k] = page.reply["newer"];
      more = page.reply["more"];
    }
  }
  const double watchMs = ms(last - committed);
  std::printf(
      "  how: the watch started before the burst; from steady_clock after the burst's\n"
      "       COMMIT returned (the COMMIT took %.0f ms) to the read(2) here that gave the\n"
      "       watch's last message line; then, the watch stopped, read run once a page\n"
      "       (\"page\": the newer cursor each conversation's latest page gave before the\n"
      "       burst, \"limit\": 40) until \"more\" is false, each run from its start to its\n"
      "       end, summed; CPU: the watch's schedstat, the reads' rusage\n",
      commitMs);
  std::printf(
      "  watch       %9.1f ms  %zu messages given (first line %.1f ms after the commit),"
      " CPU %.1f ms\n",
      watchMs, given, ms(first - committed), static_cast<double>(after.onCpu - before.onCpu) / 1e6);
  std::printf(
      "  read pages  %9.1f ms  %zu messages listed in %zu runs (%.2f ms a run), CPU %.1f"
      " ms\n",
      ms(pages), listed, runs, ms(pages) / static_cast<double>(runs), pagesCpu);
  std::printf("  watch / read pages  %.3f   target <= 1.25\n", watchMs / ms(pages));
}

void memory(const Options& options) {
  std::printf("\n== Memory: %lld messages in bursts of %lld across %lld conversations\n",
              static_cast<long long>(options.memory), static_cast<long long>(options.memoryBurst),
              static_cast<long long>(options.conversations));
  Home home(options);
  std::mt19937_64 random(20270106);
  Watch watch(options, home);
  std::this_thread::sleep_for(1s);
  const Usage start = usageOf(watch.pid());
  std::printf(
      "  how: each burst one transaction dated over the 12 hours up to it; the next\n"
      "       burst once the watch gave the last; VmRSS, VmHWM, RssAnon and RssFile (with\n"
      "       RssShmem) from /proc/PID/status, VmRSS also sampled every 10 ms on a thread\n"
      "       of this process\n");
  auto row = [](std::int64_t recorded, const Usage& used, double seconds) {
    std::printf("  %10lld %10lld %10lld %10lld %10lld %10.1f\n", static_cast<long long>(recorded),
                static_cast<long long>(used.rss), static_cast<long long>(used.hwm),
                static_cast<long long>(used.anon), static_cast<long long>(used.file), seconds);
  };
  std::printf("  %10s %10s %10s %10s %10s %10s\n", "recorded", "VmRSS KiB", "VmHWM KiB", "RssAnon",
              "RssFile", "elapsed s");
  row(0, start, 0);
  std::atomic<bool> sampling{true};
  std::atomic<std::int64_t> most{start.rss};
  std::thread sampler([&] {
    while (sampling) {
      const std::int64_t rss = usageOf(watch.pid()).rss;
      if (rss > most) most = rss;
      std::this_thread::sleep_for(10ms);
    }
  });
  const Clock::time_point started = Clock::now();
  const std::int64_t step = std::max<std::int64_t>(options.memory / 10, options.memoryBurst);
  std::vector<Usage> rows;
  for (std::int64_t recorded = 0; recorded < options.memory;) {
    const std::int64_t count = std::min(options.memoryBurst, options.memory - recorded);
    burst(home, count, random);
    recorded += count;
    if (!watch.awaitMessages(static_cast<std::size_t>(recorded), 300s)) {
      std::printf("  the watch gave %zu of %lld\n", watch.messages(),
                  static_cast<long long>(recorded));
      break;
    }
    if (recorded % step == 0 || recorded == options.memory) {
      rows.push_back(usageOf(watch.pid()));
      row(recorded, rows.back(), ms(Clock::now() - started) / 1000);
    }
  }
  sampling = false;
  sampler.join();
  if (rows.empty()) return;
  const Usage& first = rows.front();
  const Usage& last = rows.back();
  std::printf(
      "  VmRSS at the first row %lld KiB, at the last %lld KiB: last/first %.3f;"
      " before the first burst %lld KiB\n",
      static_cast<long long>(first.rss), static_cast<long long>(last.rss),
      static_cast<double>(last.rss) / static_cast<double>(first.rss),
      static_cast<long long>(start.rss));
  std::printf(
      "  VmRSS most sampled %lld KiB; VmHWM at the last row %lld KiB (at the first %lld):"
      " last/first %.3f\n",
      static_cast<long long>(most.load()), static_cast<long long>(last.hwm),
      static_cast<long long>(first.hwm),
      static_cast<double>(last.hwm) / static_cast<double>(first.hwm));
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: msgbridge_watch_figures [--only idle,latency,throughput,memory] [--idle S]\n"
               "  [--messages N] [--burst N] [--memory N] [--memory-burst N] [--conversations N]\n"
               "  [--history N] [--synchronous off|normal|full] [--bare-layout] [--tool PATH]\n"
               "  [--dir DIR] [--keep]\n");
  std::exit(2);
}

Options optionsOf(int argc, char** argv) {
  Options options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view name = argv[k];
    auto value = [&]() -> std::string {
      if (k + 1 >= argc) usage();
      return argv[++k];
    };
    auto count = [&]() {
      const std::string text = value();
      char* end = nullptr;
      const long long n = std::strtoll(text.c_str(), &end, 10);
      if (*end != '\0' || n <= 0) usage();
      return static_cast<std::int64_t>(n);
    };
    if (name == "--only") {
      options.parts.clear();
      std::istringstream parts(value());
      for (std::string part; std::getline(parts, part, ',');) options.parts.insert(part);
    } else if (name == "--idle") {
      options.idleSeconds = count();
    } else if (name == "--messages") {
      options.messages = count();
    } else if (name == "--burst") {
      options.burst = count();
    } else if (name == "--memory") {
      options.memory = count();
    } else if (name == "--memory-burst") {
      options.memoryBurst = count();
    } else if (name == "--conversations") {
      options.conversations = count();
    } else if (name == "--history") {
      options.history = count();
    } else if (name == "--synchronous") {
      options.synchronous = value();
      if (options.synchronous != "off" && options.synchronous != "normal" &&
          options.synchronous != "full") {
        usage();
      }
    } else if (name == "--bare-layout") {
      options.bareLayout = true;
    } else if (name == "--tool") {
      options.tool = value();
    } else if (name == "--dir") {
      options.dir = value();
    } else if (name == "--keep") {
      options.keep = true;
    } else {
      usage();
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = optionsOf(argc, argv);
  // A tool that ends before reading its request must not take this along.
  ::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf(
      "watch figures: %s, SQLite %s, %u cores, stores of %lld conversations with %lld"
      " messages of history, the tests' layout%s\n",
      options.tool.c_str(), sqlite3_libversion(), std::thread::hardware_concurrency(),
      static_cast<long long>(options.conversations), static_cast<long long>(options.history),
      options.bareLayout ? "" : " with Messages' date trigger and date indexes");
  try {
    if (options.parts.contains("idle")) idle(options);
    if (options.parts.contains("latency")) latency(options);
    if (options.parts.contains("throughput")) throughput(options);
    if (options.parts.contains("memory")) memory(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "watch figures: %s\n", error.what());
    return 1;
  }
  return 0;
}
