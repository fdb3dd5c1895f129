#include "platform/store_changes.h"

#include <fcntl.h>
#include <sys/event.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/unique_fd.h"

namespace msgbridge::platform {
namespace {

// A vnode event follows one file, not a name: a file replaced, deleted or
// recreated under the name is seen by looking at which file stands there
// (take), and the new one watched anew. NOTE_REVOKE comes when the volume
// goes.
constexpr std::uint32_t notes =
    NOTE_WRITE | NOTE_EXTEND | NOTE_DELETE | NOTE_RENAME | NOTE_ATTRIB | NOTE_REVOKE;

// The folder, then its three files. The folder's own events (an entry made,
// removed or renamed, whichever file it is) do not count by themselves: they
// wake the watch, whose take then looks at which files stand at the names.
constexpr std::array<const char*, 4> names = {"", "/chat.db", "/chat.db-wal", "/chat.db-shm"};
constexpr std::size_t folderAt = 0;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identityAt(const std::string& path) {
  struct stat at {};
  if (::stat(path.c_str(), &at) != 0) return std::nullopt;
  return Identity{at.st_dev, at.st_ino};
}

struct Watched {
  std::string path;
  UniqueFd file;                  // open only for its events, as O_EVTONLY
  std::optional<Identity> known;  // the file last seen at the path, the watched one's while open
};

}  // namespace

struct StoreChanges::State {
  UniqueFd queue;
  std::array<Watched, names.size()> watched;

  // Opens the file at the path and adds its events to the queue: the file
  // opened, or nothing when it cannot be watched now.
  std::optional<Identity> watch(Watched& entry) const {
    // O_EVTONLY: the descriptor does not keep the volume from being unmounted.
    UniqueFd file(::open(entry.path.c_str(), O_EVTONLY | O_CLOEXEC));
    struct stat at {};
    if (!file || ::fstat(file.get(), &at) != 0) return std::nullopt;
    struct kevent change {};
    EV_SET(&change, file.get(), EVFILT_VNODE, EV_ADD | EV_CLEAR, notes, 0, nullptr);
    if (::kevent(queue.get(), &change, 1, nullptr, 0, nullptr) != 0) return std::nullopt;
    entry.file = std::move(file);
    return Identity{at.st_dev, at.st_ino};
  }

  // Watches whatever stands at the entry's path now: whether it is another
  // file than the one last seen there (or one where none was, or none).
  bool look(Watched& entry) const {
    std::optional<Identity> now = identityAt(entry.path);
    // Against the watched descriptor's own identity: while it is open, its
    // inode number cannot go to a new file, so the same identity is the same
    // file.
    bool changed = now != entry.known;
    if (changed) entry.file.reset();
    // Also one that could not be opened last time.
    if (now && !entry.file) {
      if (const std::optional<Identity> opened = watch(entry)) {
        changed = changed || *opened != *now;  // replaced again between stat and open
        now = opened;
      }
    }
    entry.known = now;
    return changed;
  }

  // Takes every pending event without waiting: whether any was a file's.
  bool drain() const {
    bool concerned = false;
    std::array<struct kevent, 16> events{};
    const timespec none{0, 0};
    for (;;) {
      const int got =
          ::kevent(queue.get(), nullptr, 0, events.data(), static_cast<int>(events.size()), &none);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return concerned;
      const auto folder = static_cast<std::uintptr_t>(watched[folderAt].file.get());
      for (int at = 0; at < got; ++at) concerned = concerned || events[at].ident != folder;
      if (got < static_cast<int>(events.size())) return concerned;
    }
  }
};

StoreChanges::StoreChanges(const std::string& folder) : state_(std::make_unique<State>()) {
  state_->queue = UniqueFd(::kqueue());
  if (state_->queue) ::fcntl(state_->queue.get(), F_SETFD, FD_CLOEXEC);  // kqueue() takes no flags
  for (std::size_t at = 0; at < names.size(); ++at) state_->watched[at].path = folder + names[at];
  if (!state_->queue) return;
  for (Watched& entry : state_->watched) state_->look(entry);
}

StoreChanges::~StoreChanges() = default;

int StoreChanges::descriptor() const {
  // poll(2) reports a kqueue readable while it holds events: kqueue(2) does
  // not say so, but the system's kqueues answer select and poll as any
  // descriptor does.
  return state_->queue ? state_->queue.get() : -1;
}

bool StoreChanges::take() {
  if (!state_->queue) return false;
  bool changed = state_->drain();
  // The folder first: once it is watched anew, so are the files in it.
  for (Watched& entry : state_->watched) changed = state_->look(entry) || changed;
  return changed;
}

bool readerGone(int descriptor) {
  // poll(2) asked for no events registers nothing here, and so never reports
  // a pipe's reader gone; kqueue(2): EVFILT_WRITE "will set EV_EOF when the
  // reader disconnects". A queue of the call's own, not one kept: a kept one
  // is gone in a forked child (kqueue(2): "not inherited by a child"), where
  // its number may be another descriptor's, and it would hold a
  // registration on a descriptor its caller may close and reuse.
  UniqueFd queue(::kqueue());
  if (!queue) return false;
  struct kevent change {};
  struct kevent event {};
  EV_SET(&change, descriptor, EVFILT_WRITE, EV_ADD, 0, 0, nullptr);
  const timespec none{0, 0};
  const int got = ::kevent(queue.get(), &change, 1, &event, 1, &none);
  // macOS takes the registration and sets EV_EOF; other BSDs refuse it for a
  // pipe without a reader (EPIPE). A closed descriptor (EBADF) has no reader
  // either, as off macOS. What the filter cannot follow (a regular file,
  // EINVAL) has no reader to lose.
  if (got < 0) return errno == EPIPE || errno == EBADF;
  if (got == 0) return false;
  if ((event.flags & EV_ERROR) != 0) return event.data == EPIPE || event.data == EBADF;
  return (event.flags & EV_EOF) != 0;
}

}  // namespace msgbridge::platform
