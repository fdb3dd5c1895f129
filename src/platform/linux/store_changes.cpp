#include "platform/store_changes.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "platform/unique_fd.h"

namespace msgbridge::platform {
namespace {

// A folder watch reports what happens to the files in it, each by name, and
// keeps reporting when a file is replaced: only the folder itself can be
// lost (moved or deleted), and then it is watched anew.
constexpr std::uint32_t watched = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t lost = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

bool storeFile(std::string_view name) {
  return name == "chat.db" || name == "chat.db-wal" || name == "chat.db-shm";
}

}  // namespace

struct StoreChanges::State {
  std::string folder;
  UniqueFd events;
  int folderWatch = -1;

  void arm() {
    if (!events) return;
    folderWatch = inotify_add_watch(events.get(), folder.c_str(), watched);
  }
};

StoreChanges::StoreChanges(const std::string& folder) : state_(std::make_unique<State>()) {
  state_->folder = folder;
  state_->events = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  state_->arm();
}

StoreChanges::~StoreChanges() = default;

int StoreChanges::descriptor() const {
  return state_->events ? state_->events.get() : -1;
}

bool StoreChanges::take() {
  bool changed = false;
  alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
  while (state_->events) {
    const ssize_t got = ::read(state_->events.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: nothing more now
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : "";
      if ((event->mask & lost) != 0 || (event->mask & IN_Q_OVERFLOW) != 0) {
        // The folder went, or events were dropped: anything may have changed.
        changed = true;
        if ((event->mask & lost) != 0 && event->wd == state_->folderWatch) {
          // A folder moved away keeps its watch: end it, so that only the
          // folder at the path is watched.
          if ((event->mask & IN_IGNORED) == 0) {
            inotify_rm_watch(state_->events.get(), state_->folderWatch);
          }
          state_->folderWatch = -1;
        }
      } else if (storeFile(name)) {
        changed = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (state_->folderWatch < 0) {
    state_->arm();
    if (state_->folderWatch >= 0) changed = true;  // it appeared: look at once
  }
  return changed;
}

bool readerGone(int descriptor) {
  // A pipe or socket whose reader closed reports an error or a hang-up even
  // when nothing is asked for.
  pollfd watched{descriptor, 0, 0};
  if (::poll(&watched, 1, 0) <= 0) return false;
  return (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace msgbridge::platform
