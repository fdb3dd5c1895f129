#import <Foundation/Foundation.h>

#include <limits>
#include <variant>

#include "platform/apple/ns_string.h"
#include "platform/script_runner.h"

namespace msgbridge::platform {
namespace {

// A text descriptor; nil when the text is not UTF-8.
NSAppleEventDescriptor* _Nullable descriptorOf(const std::string& text) {
  NSString* string = toNSString(text);
  return string == nil ? nil : [NSAppleEventDescriptor descriptorWithString:string];
}

// A list descriptor of texts; nil when one of them is not UTF-8.
NSAppleEventDescriptor* _Nullable descriptorOf(const std::vector<std::string>& texts) {
  NSAppleEventDescriptor* list = [NSAppleEventDescriptor listDescriptor];
  NSInteger index = 1;  // list descriptors count from 1
  for (const std::string& text : texts) {
    NSAppleEventDescriptor* item = descriptorOf(text);
    if (item == nil) return nil;
    [list insertDescriptor:item atIndex:index++];
  }
  return list;
}

// The error number when the entry is an NSNumber that holds an integer. What
// counts is the type it was made with, not its value: a float or double is
// no error number even when whole, and neither is an unsigned value past the
// signed 64-bit range. A boolean NSNumber reports 'c' and so reads as 0 or 1.
std::optional<std::int64_t> errorNumber(NSDictionary<NSString*, id>* _Nonnull error) {
  id entry = error[NSAppleScriptErrorNumber];
  if (![entry isKindOfClass:[NSNumber class]]) return std::nullopt;
  NSNumber* number = entry;
  switch (number.objCType[0]) {
    case 'c':
    case 's':
    case 'i':
    case 'l':
    case 'q':
      return number.longLongValue;
    case 'C':
    case 'S':
    case 'I':
    case 'L':
    case 'Q': {
      unsigned long long value = number.unsignedLongLongValue;
      if (value > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(value);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<ScriptError> runScriptEvent(std::string_view source, const AppleEvent& event) {
  @autoreleasepool {
    NSString* text = toNSString(source);
    NSAppleScript* script = text == nil ? nil : [[NSAppleScript alloc] initWithSource:text];
    if (script == nil) return ScriptError{};

    NSAppleEventDescriptor* call =
        [[NSAppleEventDescriptor alloc] initWithEventClass:event.eventClass
                                                   eventID:event.eventID
                                          targetDescriptor:nil
                                                  returnID:event.returnID
                                             transactionID:event.transactionID];
    for (const EventParameter& parameter : event.parameters) {
      NSAppleEventDescriptor* value =
          std::visit([](const auto& content) { return descriptorOf(content); }, parameter.value);
      // A parameter that cannot be carried must not become a call without it.
      if (value == nil) return ScriptError{};
      [call setDescriptor:value forKeyword:parameter.keyword];
    }

    // Synchronous: the script runs the event in a run loop of its own and
    // returns when the handler has finished. Its result is not needed.
    NSDictionary<NSString*, id>* error = nil;
    [script executeAppleEvent:call error:&error];
    if (error == nil) return std::nullopt;
    return ScriptError{errorNumber(error)};
  }
}

}  // namespace msgbridge::platform
