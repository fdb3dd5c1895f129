#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include "app/check.h"
#include "platform/apple/ns_string.h"
#include "platform/automation.h"
#include "sending/four_char_code.h"

namespace msgbridge {
namespace {

constexpr std::string_view messagesBundle = "com.apple.MobileSMS";

bool messagesRunning() {
  @autoreleasepool {
    NSString* identifier = platform::toNSString(messagesBundle);
    return [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier].count > 0;
  }
}

// The system answers for a running application only: with Messages closed
// the probe gives procNotFound (-600), which check reports as "unknown".
TEST(AppleAutomationTest, TheProbeIsUnknownWhileMessagesIsNotRunning) {
  if (messagesRunning()) GTEST_SKIP() << "Messages is running here";
  constexpr std::uint32_t anything = fourCharCode("****");
  EXPECT_EQ(platform::automationPermission(messagesBundle, anything, anything), -600);
  EXPECT_EQ(sendingState(), "unknown");
}

}  // namespace
}  // namespace msgbridge
