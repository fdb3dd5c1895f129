#pragma once

#include <memory>
#include <string>

namespace msgbridge::platform {

// What tells a watch that the store may have changed: the folder that holds
// it and its files chat.db, chat.db-wal and chat.db-shm, watched by the
// system (kqueue vnode events on macOS, inotify off it). A file replaced or
// recreated (another device and inode), or one that appears where none was,
// is watched anew, so that a checkpoint, Messages recreating its files or a
// store copied over the old one never leave the watch deaf. Events can still
// be missed (or never come): a watch also asks the store itself now and then.
class StoreChanges {
 public:
  // Starts watching the folder (the store's, as storePath names it). Never
  // fails: what cannot be watched yet is tried again at each take.
  explicit StoreChanges(const std::string& folder);
  ~StoreChanges();
  StoreChanges(const StoreChanges&) = delete;
  StoreChanges& operator=(const StoreChanges&) = delete;

  // A descriptor that poll(2) reports readable once something happened, or
  // -1 while nothing is watched.
  [[nodiscard]] int descriptor() const;

  // Takes what happened since the last take, without waiting, and watches
  // anew what was replaced or has appeared: whether any of it may have
  // changed the store.
  bool take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether whoever reads from the descriptor (a pipe or socket that is the
// watch's output) has gone away, asked without waiting and without writing.
[[nodiscard]] bool readerGone(int descriptor);

}  // namespace msgbridge::platform
