#include "platform/apple/ns_string.h"

namespace msgbridge::platform {

NSString* _Nullable toNSString(std::string_view text) {
  // An empty view may have no storage at all; the bytes must still point somewhere.
  const char* bytes = text.empty() ? "" : text.data();
  return [[NSString alloc] initWithBytes:bytes length:text.size() encoding:NSUTF8StringEncoding];
}

std::optional<std::string> fromNSString(NSString* _Nonnull string) {
  const char* bytes = string.UTF8String;
  if (bytes == nullptr) return std::nullopt;
  return std::string(bytes);
}

}  // namespace msgbridge::platform
