#pragma once

#include <optional>
#include <utility>

#include "app/stop.h"

// Needs no test framework: the fuzzers run their jobs through it too.
namespace msgbridge::testing {

// Thrown in place of ending the process; the code's stack unwinds, so a
// store connection it holds closes as it would in no other way.
struct Ended {
  int status;
};

[[noreturn]] inline void throwEnding(int status) { throw Ended{status}; }

// Runs code that may end the run (a job, a statement that must succeed, a
// send) inside this process: gives the status it ended the run with, or
// nothing when it returned. The process's own ending is back in place
// afterwards.
template <typename Code>
std::optional<int> runEndingJob(Code&& code) {
  replaceEnding(throwEnding);
  std::optional<int> status;
  try {
    std::forward<Code>(code)();
  } catch (const Ended& ended) {
    status = ended.status;
  }
  replaceEnding(nullptr);
  return status;
}

}  // namespace msgbridge::testing
