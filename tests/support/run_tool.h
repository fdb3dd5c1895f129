#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgbridge::testing {

// What one run of the real executable did.
struct ToolRun {
  int status = -1;  // exit status; 128 + signal when killed; -1 when it overran
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};
};

// How the tool's standard input and output are set up.
enum class Input { written, leftOpen };  // leftOpen: nothing written, never closed
enum class Output { captured, full };    // full: standard output is /dev/full (not on macOS)

struct RunOptions {
  Input input = Input::written;
  Output output = Output::captured;
  std::chrono::seconds limit{150};  // a run longer than this is killed
  // A program the tool runs under, with its options (valgrind, say); its
  // path must be absolute. Empty: the tool runs by itself.
  std::vector<std::string> prefix;
  // The executable to run; empty: the msgbridge of this build.
  std::filesystem::path tool;
};

// Runs the built msgbridge (or options.tool) with the arguments, the home
// folder as HOME and CFFIXED_USER_HOME, and the input on standard input.
ToolRun runTool(const std::vector<std::string>& args, std::string_view input,
                const std::filesystem::path& home, RunOptions options = {});

// The usual case: one job name as the only argument.
inline ToolRun runJob(std::string_view job, std::string_view input,
                      const std::filesystem::path& home, RunOptions options = {}) {
  return runTool({std::string(job)}, input, home, options);
}

// A run of the tool that goes on while the test watches it: its request
// written and its input closed, its standard output read a line at a time.
// A run still going when this goes is killed and waited for.
class RunningTool {
 public:
  RunningTool(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& home);
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  // The next line it wrote (without its line feed), waiting at most the
  // time; nothing when none came by then or its output ended.
  std::optional<std::string> line(std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Sends it a signal.
  void signal(int number);
  // Closes the end it writes to, as a reader that goes away does.
  void closeOutput();
  // Waits at most the time for it to end: its status as ToolRun gives one,
  // what it wrote that no line took is kept with it; -1 when it did not end.
  int wait(std::chrono::milliseconds time = std::chrono::seconds(10));
  int pid() const { return pid_; }

 private:
  struct Ends;
  std::unique_ptr<Ends> ends_;
  int pid_ = -1;
  int status_ = -1;
  std::string pending_;
  std::vector<std::string> args_;
  std::string written_;  // every line it wrote, for the record of runs
};

// Starts every run at once, each on a thread of its own, and gives what they
// did in the given order: runs that each sit out a fixed wait (a lock's
// time-out, an unconfirmed send) sit it out once between them.
std::vector<ToolRun> sideBySide(const std::vector<std::function<ToolRun()>>& runs);

}  // namespace msgbridge::testing
