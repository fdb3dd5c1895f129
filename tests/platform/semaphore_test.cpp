#include "platform/semaphore.h"

#include <gtest/gtest.h>

#include <thread>

namespace msgbridge {
namespace {

using std::chrono::milliseconds;

constexpr auto longWait = std::chrono::seconds(30);  // never reached by a test that passes

TEST(SemaphoreTest, CountsReleasesAndGivesUpWhenTimeRunsOut) {
  platform::Semaphore semaphore;
  EXPECT_FALSE(semaphore.tryAcquireFor(milliseconds(10))) << "it starts at zero";
  semaphore.release();
  semaphore.release();
  EXPECT_TRUE(semaphore.tryAcquireFor(milliseconds(0)));
  EXPECT_TRUE(semaphore.tryAcquireFor(milliseconds(0)));
  EXPECT_FALSE(semaphore.tryAcquireFor(milliseconds(0)));
}

TEST(SemaphoreTest, AReleaseFromAnotherThreadEndsTheWait) {
  platform::Semaphore semaphore;
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(20));
    semaphore.release();
  });
  EXPECT_TRUE(semaphore.tryAcquireFor(longWait));
  releaser.join();
}

}  // namespace
}  // namespace msgbridge
