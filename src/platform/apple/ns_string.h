#pragma once

#import <Foundation/Foundation.h>

#include <optional>
#include <string>
#include <string_view>

namespace msgbridge::platform {

// The UTF-8 text as a string; nil when the bytes are not UTF-8. A zero byte
// inside stays part of the string.
NSString* _Nullable toNSString(std::string_view text);

// The string's UTF-8 form, up to its first zero character; nothing when it
// has none.
[[nodiscard]] std::optional<std::string> fromNSString(NSString* _Nonnull string);

}  // namespace msgbridge::platform
