#import <dispatch/dispatch.h>

#include <cstdint>
#include <limits>

#include "platform/semaphore.h"

namespace msgbridge::platform {

// ARC owns the dispatch object: it lives as long as the state does.
struct Semaphore::State {
  dispatch_semaphore_t count = dispatch_semaphore_create(0);
};

Semaphore::Semaphore() : state_(std::make_unique<State>()) {}

Semaphore::~Semaphore() = default;

void Semaphore::release() { dispatch_semaphore_signal(state_->count); }

bool Semaphore::tryAcquireFor(std::chrono::milliseconds wait) {
  constexpr auto perMillisecond = static_cast<std::int64_t>(NSEC_PER_MSEC);
  // A wait too long to count in nanoseconds is a wait without end.
  const bool endless = wait.count() > std::numeric_limits<std::int64_t>::max() / perMillisecond;
  const dispatch_time_t deadline =
      endless ? DISPATCH_TIME_FOREVER
              : dispatch_time(DISPATCH_TIME_NOW, wait.count() * perMillisecond);
  // Zero when the count was taken, non-zero when the deadline passed first.
  return dispatch_semaphore_wait(state_->count, deadline) == 0;
}

}  // namespace msgbridge::platform
