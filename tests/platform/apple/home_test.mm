#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/home.h"
#include "store/texts.h"

namespace msgbridge {
namespace {

// The test's environment sets CFFIXED_USER_HOME (tests/CMakeLists.txt),
// which the system reads before the password entry and HOME: it is how the
// tests, the demo and the host's own checks give the tool a home of their
// choosing.
TEST(AppleHomeTest, TheHomeFollowsCFFixedUserHome) {
  const char* fixed = std::getenv("CFFIXED_USER_HOME");
  ASSERT_NE(fixed, nullptr);
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home == nullptr || std::string(home) != fixed) << "HOME would prove nothing";
  EXPECT_EQ(platform::homeDirectory(), fixed);
  EXPECT_EQ(storePath(), std::string(fixed) + "/Library/Messages/chat.db");
}

}  // namespace
}  // namespace msgbridge
