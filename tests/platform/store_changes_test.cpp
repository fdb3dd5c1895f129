#include "platform/store_changes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

namespace fs = std::filesystem;
using platform::StoreChanges;
using platform::UniqueFd;
using testing::TempDir;

// A store's folder under a fresh temporary one, so that the folder itself
// can go and come back.
class StoreFolder {
 public:
  fs::path path() const { return dir_ / "Messages"; }
  fs::path operator/(const char* name) const { return path() / name; }

  void make(const std::vector<const char*>& files) const {
    fs::create_directory(path());
    for (const char* name : files) append(name);
  }
  void append(const char* name) const { std::ofstream(*this / name, std::ios::app) << "page"; }

 private:
  TempDir dir_;
};

// Whether the descriptor is readable within the time. The time only bounds a
// failing test: events come as the change is made.
bool readable(const StoreChanges& changes, int milliseconds) {
  pollfd watched{changes.descriptor(), POLLIN, 0};
  return ::poll(&watched, 1, milliseconds) == 1 && (watched.revents & POLLIN) != 0;
}

// Whether a change is seen: an event wakes the watch (or, where nothing could
// raise one, the watch's next take comes anyway), the take counts it, and
// nothing is left pending after it.
enum class Wake { event, nextTake };
::testing::AssertionResult seen(StoreChanges& changes, Wake wake) {
  if (wake == Wake::event && !readable(changes, 2000)) {
    return ::testing::AssertionFailure() << "no event";
  }
  if (!changes.take()) return ::testing::AssertionFailure() << "the take did not count it";
  if (readable(changes, 0)) return ::testing::AssertionFailure() << "events left after the take";
  return ::testing::AssertionSuccess();
}

TEST(StoreChangesTest, NothingHappenedIsNoChange) {
  StoreFolder store;
  store.make({"chat.db", "chat.db-wal", "chat.db-shm"});
  StoreChanges changes(store.path().string());
  ASSERT_GE(changes.descriptor(), 0);
  EXPECT_FALSE(readable(changes, 0));
  EXPECT_FALSE(changes.take());
  EXPECT_FALSE(changes.take());
}

// Each change is seen, and so is a write to the store after it: the watch
// never goes deaf to a file replaced, recreated or new, nor to a folder made
// anew.
TEST(StoreChangesTest, EveryChangeIsSeenAndTheWatchStaysAwake) {
  using Files = std::vector<const char*>;
  struct Step {
    std::function<void(const StoreFolder&)> act;
    Wake wake;
  };
  struct Case {
    const char* what;
    std::optional<Files> before;  // the folder's files; none: no folder
    std::vector<Step> steps;
    const char* written;  // the file written once the steps are taken
  };
  const Files whole = {"chat.db", "chat.db-wal", "chat.db-shm"};
  const auto gone = [](const StoreFolder& s) { fs::remove_all(s.path()); };
  const Case cases[] = {
      {"a write to chat.db-wal",
       whole,
       {{[](const StoreFolder& s) { s.append("chat.db-wal"); }, Wake::event}},
       "chat.db-wal"},
      {"chat.db replaced by a rename",
       whole,
       {{[](const StoreFolder& s) {
           s.append("chat.db.copy");
           fs::rename(s / "chat.db.copy", s / "chat.db");
         },
         Wake::event}},
       "chat.db"},
      {"chat.db-wal deleted, then recreated",
       whole,
       {{[](const StoreFolder& s) { fs::remove(s / "chat.db-wal"); }, Wake::event},
        {[](const StoreFolder& s) { s.append("chat.db-wal"); }, Wake::event}},
       "chat.db-wal"},
      {"chat.db-wal deleted and recreated between two takes",
       whole,
       {{[](const StoreFolder& s) {
           fs::remove(s / "chat.db-wal");
           s.append("chat.db-wal");
         },
         Wake::event}},
       "chat.db-wal"},
      {"chat.db-shm made where none was",
       Files{"chat.db", "chat.db-wal"},
       {{[](const StoreFolder& s) { s.append("chat.db-shm"); }, Wake::event}},
       "chat.db-shm"},
      {"a store made in an empty folder",
       Files{},
       {{[](const StoreFolder& s) { s.append("chat.db"); }, Wake::event}},
       "chat.db"},
      {"a folder and a store made where there was none",
       std::nullopt,
       {{[](const StoreFolder& s) { s.make({"chat.db"}); }, Wake::nextTake}},
       "chat.db"},
      {"the folder removed, then made again",
       whole,
       {{gone, Wake::event},
        {[](const StoreFolder& s) {
           s.make({"chat.db", "chat.db-wal"});
         },
         Wake::nextTake}},
       "chat.db-wal"},
      {"the folder removed and made again between two takes",
       whole,
       {{[](const StoreFolder& s) {
           fs::remove_all(s.path());
           s.make({"chat.db"});
         },
         Wake::event}},
       "chat.db"},
      {"the folder moved away and another put in its place",
       whole,
       {{[](const StoreFolder& s) {
           fs::rename(s.path(), s.path().string() + ".old");
           s.make({"chat.db"});
         },
         Wake::event}},
       "chat.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreFolder store;
    if (c.before) store.make(*c.before);
    StoreChanges changes(store.path().string());
    ASSERT_FALSE(changes.take());
    for (const Step& step : c.steps) {
      step.act(store);
      EXPECT_TRUE(seen(changes, step.wake));
    }
    store.append(c.written);
    EXPECT_TRUE(seen(changes, Wake::event)) << "then a write to " << c.written;
  }
}

// What happens to any other file in the folder, SQLite's rollback journal
// among them, says nothing of the store.
TEST(StoreChangesTest, OtherFilesInTheFolderAreNoChange) {
  const std::function<void(const StoreFolder&)> acts[] = {
      [](const StoreFolder& s) { s.append("chat.db-journal"); },
      [](const StoreFolder& s) { s.append("notes.txt"); },
      [](const StoreFolder& s) { s.append("chat.db.copy"); },
      [](const StoreFolder& s) { fs::rename(s / "notes.txt", s / "notes.old"); },
      [](const StoreFolder& s) { fs::remove(s / "notes.old"); },
      [](const StoreFolder& s) { fs::create_directory(s / "Attachments"); },
  };
  StoreFolder store;
  store.make({"chat.db", "chat.db-wal", "chat.db-shm"});
  StoreChanges changes(store.path().string());
  int step = 0;
  for (const auto& act : acts) {
    SCOPED_TRACE(step++);
    act(store);
    EXPECT_FALSE(changes.take());
  }
  store.append("chat.db");
  EXPECT_TRUE(seen(changes, Wake::event));
}

// Where the watch's output goes: a reader that went away is told without a
// write, on a pipe that has room or none and on a socket.
TEST(StoreChangesTest, AReaderGoneIsToldWithoutWriting) {
  using Ends = int[2];
  struct Case {
    const char* what;
    std::function<bool(Ends&)> make;  // ends[0] the reader's, ends[1] the watch's
    bool full;
  };
  const auto pipes = [](Ends& ends) { return ::pipe(ends) == 0; };
  const auto sockets = [](Ends& ends) { return ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0; };
  const Case cases[] = {
      {"a pipe", pipes, false},
      {"a full pipe", pipes, true},
      {"a socket", sockets, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ends ends;
    ASSERT_TRUE(c.make(ends));
    UniqueFd reader(ends[0]), output(ends[1]);
    if (c.full) {
      ::fcntl(output.get(), F_SETFL, O_NONBLOCK);
      const std::string page(4096, 'x');
      while (::write(output.get(), page.data(), page.size()) > 0) {
      }
    }
    EXPECT_FALSE(platform::readerGone(output.get()));
    if (!c.full) {
      pollfd read{reader.get(), POLLIN, 0};
      EXPECT_EQ(::poll(&read, 1, 0), 0) << "something was written";
    }
    reader.reset();
    EXPECT_TRUE(platform::readerGone(output.get()));
    EXPECT_TRUE(platform::readerGone(output.get())) << "asked again";
  }
}

// Output that has no reader to lose (the watch's output sent to a file) never
// reads as one gone.
TEST(StoreChangesTest, OutputWithoutAReaderIsNoReaderGone) {
  TempDir dir;
  const UniqueFd file(::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600));
  const UniqueFd null(::open("/dev/null", O_WRONLY));
  ASSERT_TRUE(file);
  ASSERT_TRUE(null);
  EXPECT_FALSE(platform::readerGone(file.get()));
  EXPECT_FALSE(platform::readerGone(null.get()));
}

}  // namespace
}  // namespace msgbridge
