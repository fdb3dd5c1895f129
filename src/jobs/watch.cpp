#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/reply.h"
#include "app/request_checks.h"
#include "app/stop.h"
#include "jobs/jobs.h"
#include "jobs/message_replies.h"
#include "jobs/select_lists.h"
#include "platform/home.h"
#include "platform/store_changes.h"
#include "platform/unique_fd.h"
#include "store/iso_time.h"
#include "store/recorded_since.h"
#include "store/store_continuity.h"
#include "store/stored_identifier.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t batch = 100;
// What follows a change within this is gathered into one look: Messages
// writes a message and its rows, a sync thousands, in quick commits.
constexpr auto gather = std::chrono::milliseconds(200);
// How often the store itself is asked whether anything was committed, in
// case no event came; and how soon a reader that went away is noticed.
constexpr auto safetyNet = std::chrono::seconds(5);
constexpr auto readerLook = std::chrono::seconds(1);

// A stop asked by SIGTERM or SIGINT, seen between two lines.
volatile std::sig_atomic_t stopAsked = 0;
int stopWrite = -1;
extern "C" void onStop(int) {
  stopAsked = 1;
  const char byte = 0;
  [[maybe_unused]] const ssize_t wrote = ::write(stopWrite, &byte, 1);
}

// Which files are at the store's paths: a new store file there is a store
// replaced; a new WAL or index file, one that no longer holds what the
// connection reads (the old ones were deleted under it), so that it would
// never see a commit again.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
using StoreFiles = std::array<std::optional<FileIdentity>, 3>;
StoreFiles identityOf(const std::string& path) {
  StoreFiles files;
  const std::array<std::string, 3> paths{path, path + "-wal", path + "-shm"};
  for (std::size_t k = 0; k < paths.size(); ++k) {
    struct stat at {};
    if (::stat(paths[k].c_str(), &at) == 0) files[k] = FileIdentity{at.st_dev, at.st_ino};
  }
  return files;
}

// The store as a watch holds it, made anew when the file is replaced.
struct Session {
  Texts texts;
  StoreFiles identity;
  RecordedSince recorded;
  std::optional<MessageAttachments> files;
  std::optional<MessageDetails> details;

  Session(const std::vector<std::string>& watched, bool withFiles, bool withDetails)
      : texts(Texts::ready()),
        identity(identityOf(storePath())),
        recorded(texts, ReadColumns::list, watched) {
    if (withFiles) files.emplace(texts, platform::homeDirectory());
    if (withDetails) details.emplace(texts);
  }
  std::optional<std::int64_t> dataVersion() const {
    const Rows rows = texts.must("PRAGMA data_version");
    const auto* version = rows.empty() ? nullptr : column<std::int64_t>(rows.front(), 0);
    return version != nullptr ? std::optional<std::int64_t>(*version) : std::nullopt;
  }
};

class Watch {
 public:
  Watch(const std::optional<std::vector<std::string>>& handles, bool files, bool details)
      : files_(files), details_(details) {
    if (handles) {
      for (const std::string& handle : *handles) {
        named_.emplace(handle, handle);
        if (std::optional<std::string> number = withoutPunctuation(handle)) {
          named_.emplace(*number, handle);
        }
      }
      for (const auto& [identifier, handle] : named_) watched_.push_back(identifier);
    }
    session_ = std::make_unique<Session>(watched_, files_, details_);
  }

  Session& session() { return *session_; }

  bool replaced() const {
    const StoreFiles now = identityOf(storePath());
    for (std::size_t k = 0; k < now.size(); ++k) {
      if (now[k] != session_->identity[k] && (k == 0 || session_->identity[k])) return true;
    }
    return false;
  }

  // Opens the store anew when other files stand at its paths than those it
  // opened (a WAL or index made since is its own: it counts only where one
  // was there); the cursor then tells whether it is the same store.
  void followTheFile() {
    if (replaced()) {
      session_.reset();
      session_ = std::make_unique<Session>(watched_, files_, details_);
    }
  }

  // Gives everything recorded since the cursor, a batch at a time, each
  // followed by where the next watch starts. Ends the run when the reader
  // went away or a stop was asked.
  void catchUp(NewerPage& cursor) {
    for (;;) {
      const Recorded found = session_->recorded.since(
          cursor, batch, storeNow(), details_ ? Changes::told : Changes::untold);
      const bool gave = !found.messages.empty() || !found.changed.empty();
      lines("message", found.messages);
      lines("changed", found.changed);
      // Only a cursor that moved past or held back a message is worth a
      // line: its time of day alone changes at every look.
      const bool moved = found.newer.seen != cursor.seen || found.newer.held != cursor.held;
      cursor = found.newer;
      if (gave || moved) line({{"newer", watchCursorText(cursor)}});
      if (!found.more) return;
    }
  }

  // Writes a line; ends the run once the reader is gone or a stop asked.
  static void line(const Reply& reply) {
    if (!writeLine(reply)) end(0);
    if (stopAsked) end(0);
  }

 private:
  void lines(const char* key, const std::vector<Recorded::Message>& messages) {
    // Listed a conversation at a time (its files and details in one go),
    // given in the order recorded.
    std::map<std::string, Rows> byConversation;
    for (const Recorded::Message& message : messages) {
      byConversation[message.conversation].push_back(message.row);
    }
    std::map<std::int64_t, Reply> shown;
    for (auto& [conversation, rows] : byConversation) {
      const Told told{session_->files ? &*session_->files : nullptr,
                      session_->details ? &*session_->details : nullptr, conversation,
                      std::nullopt};
      for (Reply& message : listed(rows, told).messages) {
        const std::int64_t id = message["id"];
        shown.emplace(id, std::move(message));
      }
    }
    for (const Recorded::Message& message : messages) {
      const auto* id = column<std::int64_t>(message.row, ReadColumns::id);
      const auto found = id != nullptr ? shown.find(*id) : shown.end();
      if (found == shown.end()) continue;
      const auto named = named_.find(message.conversation);
      line({{key, std::move(found->second)},
            {"handle", named != named_.end() ? named->second : message.conversation}});
      shown.erase(found);
    }
  }

  bool files_, details_;
  std::map<std::string, std::string> named_;  // a stored identifier's handle as asked
  std::vector<std::string> watched_;
  std::unique_ptr<Session> session_;
};

// Waits at most the time for the store's events or a stop; false on a
// timeout.
bool waitFor(const platform::StoreChanges& changes, int stopRead, Clock::duration time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
  pollfd watched[2] = {{changes.descriptor(), POLLIN, 0}, {stopRead, POLLIN, 0}};
  return ::poll(watched, 2, static_cast<int>(std::max<std::int64_t>(ms, 0))) > 0;
}

}  // namespace

void watchJob(const Request& in) {
  Texts::ready();  // as every reading job: a store that cannot be used is told first
  const std::optional<std::vector<std::string>> handles = someHandles(in);
  const std::optional<NewerPage> from = watchFrom(in);
  const bool once = flag(in, "once");

  platform::UniqueFd stopRead, stopPipe;
  int ends[2];
  if (::pipe(ends) == 0) {
    stopRead = platform::UniqueFd(ends[0]);
    stopPipe = platform::UniqueFd(ends[1]);
    stopWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  }

  Watch watch(handles, flag(in, "files"), flag(in, "details"));
  platform::StoreChanges changes(std::filesystem::path(storePath()).parent_path().string());
  NewerPage cursor = from ? *from : watch.session().recorded.now(storeNow());
  if (from) requireSameStore(watch.session().texts, cursor);
  Watch::line({{"newer", watchCursorText(cursor)}});
  watch.catchUp(cursor);
  if (once) end(0);

  std::optional<std::int64_t> version = watch.session().dataVersion();
  Clock::time_point looked = Clock::now(), asked = Clock::now();
  for (;;) {
    const auto untilAsked = asked + safetyNet - Clock::now();
    waitFor(changes, stopRead.get(), std::min<Clock::duration>(readerLook, untilAsked));
    if (stopAsked || platform::readerGone(STDOUT_FILENO)) end(0);
    bool changed = changes.take();
    if (!changed && Clock::now() >= asked + safetyNet) {
      asked = Clock::now();
      changed = watch.replaced() || watch.session().dataVersion() != version;
    }
    if (!changed) continue;
    // An event comes with the writer's first write to the WAL; its commit
    // is published later (after its sync) in the shared memory, which no
    // event tells: until data_version moves, it is asked again shortly.
    for (const auto until = Clock::now() + gather;
         watch.session().dataVersion() == version && Clock::now() < until;) {
      pollfd stop{stopRead.get(), POLLIN, 0};
      ::poll(&stop, 1, 10);
      if (stopAsked) end(0);
      changes.take();
    }
    // The first change after a quiet spell is looked at at once; what comes
    // within a moment of a look waits for the moment to pass.
    while (Clock::now() < looked + gather) {
      waitFor(changes, stopRead.get(), looked + gather - Clock::now());
      if (stopAsked) end(0);
      changes.take();
    }
    watch.followTheFile();
    // Before the look: a commit published while it looks is a change.
    version = watch.session().dataVersion();
    watch.catchUp(cursor);
    looked = Clock::now();
  }
}

}  // namespace msgbridge
