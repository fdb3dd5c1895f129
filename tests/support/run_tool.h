#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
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

// Starts every run at once, each on a thread of its own, and gives what they
// did in the given order: runs that each sit out a fixed wait (a lock's
// time-out, an unconfirmed send) sit it out once between them.
std::vector<ToolRun> sideBySide(const std::vector<std::function<ToolRun()>>& runs);

}  // namespace msgbridge::testing
