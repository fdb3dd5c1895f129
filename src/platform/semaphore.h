#pragma once

#include <chrono>
#include <memory>

namespace msgbridge::platform {

// A counting semaphore that starts at zero, whose wait has a deadline. It
// is the platform's own: on macOS a dispatch semaphore, since the standard
// one is there only from macOS 11 on, and the tool runs on older systems.
class Semaphore {
 public:
  Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;
  ~Semaphore();

  // Adds one to the count, waking a waiter; callable from any thread.
  void release();

  // Takes one from the count, waiting at most `wait` for it to be there.
  // False when the time ran out first.
  bool tryAcquireFor(std::chrono::milliseconds wait);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace msgbridge::platform
