#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/apple/ns_string.h"
#include "sending/send.h"

namespace msgbridge {
namespace {

// What a failed compile said, for the test's report.
std::string described(NSDictionary<NSString*, id>* _Nullable error) {
  if (error == nil) return "no error information";
  id message = error[NSAppleScriptErrorMessage];
  id number = error[NSAppleScriptErrorNumber];
  std::string text = [message isKindOfClass:[NSString class]]
                         ? platform::fromNSString(message).value_or("")
                         : std::string();
  if ([number isKindOfClass:[NSNumber class]]) {
    text += " (" + std::to_string([number longLongValue]) + ")";
  }
  return text;
}

// Both send handlers compile against Messages' scripting dictionary, with
// its terms (chat id, account id, enabled, service type, participant; RCS,
// where the dictionary lacks it, as a variable). They are only compiled:
// nothing is ever run, so nothing is sent.
TEST(AppleScriptRunnerTest, TheSendHandlersCompile) {
  for (std::string_view source : {handlerSource, participantHandlerSource}) {
    @autoreleasepool {
      NSString* text = platform::toNSString(source);
      ASSERT_TRUE(text != nil);
      NSAppleScript* script = [[NSAppleScript alloc] initWithSource:text];
      ASSERT_TRUE(script != nil) << source;
      NSDictionary<NSString*, id>* error = nil;
      EXPECT_TRUE([script compileAndReturnError:&error]) << source << "\n" << described(error);
    }
  }
}

}  // namespace
}  // namespace msgbridge
