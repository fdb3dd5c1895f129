#include "platform/semaphore.h"

#include <semaphore>

namespace msgbridge::platform {

struct Semaphore::State {
  std::counting_semaphore<> count{0};
};

Semaphore::Semaphore() : state_(std::make_unique<State>()) {}

Semaphore::~Semaphore() = default;

void Semaphore::release() { state_->count.release(); }

bool Semaphore::tryAcquireFor(std::chrono::milliseconds wait) {
  return state_->count.try_acquire_for(wait);
}

}  // namespace msgbridge::platform
