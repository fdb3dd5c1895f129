#import <CoreServices/CoreServices.h>
#import <Foundation/Foundation.h>

#include "platform/apple/ns_string.h"
#include "platform/automation.h"

namespace msgbridge::platform {

std::int32_t automationPermission(std::string_view bundleIdentifier, std::uint32_t eventClass,
                                  std::uint32_t eventID) {
  @autoreleasepool {
    NSString* identifier = toNSString(bundleIdentifier);
    if (identifier == nil) return paramErr;

    // aeDesc points into the descriptor, so the descriptor must outlive the
    // call; ARC alone may release it right after its last use.
    NS_VALID_UNTIL_END_OF_SCOPE NSAppleEventDescriptor* target =
        [NSAppleEventDescriptor descriptorWithBundleIdentifier:identifier];
    const AEAddressDesc* address = target.aeDesc;
    if (address == nullptr) return paramErr;

    // Never ask: the probe must not bring up the system's question.
    return AEDeterminePermissionToAutomateTarget(address, eventClass, eventID, false);
  }
}

}  // namespace msgbridge::platform
