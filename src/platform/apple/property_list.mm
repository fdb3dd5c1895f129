#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "platform/property_list.h"
#include "platform/property_list_bounds.h"
#include "text/utf8.h"

namespace msgbridge::platform {
namespace {

// What a CoreFoundation Create call returns is released once (ARC leaves
// CoreFoundation's objects alone).
struct Release {
  void operator()(CFTypeRef object) const { CFRelease(object); }
};
using Owned = std::unique_ptr<std::remove_pointer_t<CFTypeRef>, Release>;

PropertyList valueOf(PropertyList::Kind kind) {
  PropertyList value;
  value.kind = kind;
  return value;
}

// The string as UTF-8; nothing for one that cannot be: the conversion stops
// at a lone surrogate, and the result is checked all the same.
std::optional<std::string> utf8Of(CFStringRef string) {
  const CFRange all = CFRangeMake(0, CFStringGetLength(string));
  CFIndex size = 0;
  if (CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &size) !=
      all.length) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(text.data()), size, &size);
  text.resize(static_cast<std::size_t>(size));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  if (!isUtf8(bytes)) return std::nullopt;
  return text;
}

// CoreFoundation's objects as the tool's value, within the bounds the header
// sets. A binary list's objects are shared where it refers to one object
// from many places, and each place counts.
class Conversion {
 public:
  std::optional<PropertyList> value(CFTypeRef object, std::size_t level) {
    if (++values_ > maxNodes) return std::nullopt;
    using Kind = PropertyList::Kind;
    const CFTypeID type = CFGetTypeID(object);
    if (type == CFDictionaryGetTypeID()) {
      return level > maxDepth ? std::nullopt
                              : dictionary(static_cast<CFDictionaryRef>(object), level);
    }
    if (type == CFArrayGetTypeID()) {
      return level > maxDepth ? std::nullopt : array(static_cast<CFArrayRef>(object), level);
    }
    if (type == CFNumberGetTypeID()) {
      const auto number = static_cast<CFNumberRef>(object);
      if (CFNumberIsFloatType(number)) {
        PropertyList real = valueOf(Kind::real);
        CFNumberGetValue(number, kCFNumberFloat64Type, &real.real);
        return real;
      }
      // False when the value does not fit: an unsigned one above INT64_MAX.
      PropertyList integer = valueOf(Kind::integer);
      if (!CFNumberGetValue(number, kCFNumberSInt64Type, &integer.integer)) {
        return valueOf(Kind::other);
      }
      return integer;
    }
    if (type == CFBooleanGetTypeID()) {
      PropertyList boolean = valueOf(Kind::boolean);
      boolean.integer = CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? 1 : 0;
      return boolean;
    }
    if (type == CFStringGetTypeID()) {
      std::optional<std::string> utf8 = utf8Of(static_cast<CFStringRef>(object));
      if (!utf8) return valueOf(Kind::other);
      PropertyList text = valueOf(Kind::text);
      text.text = std::move(*utf8);
      return text;
    }
    if (type == CFDataGetTypeID()) {
      const auto bytes = static_cast<CFDataRef>(object);
      PropertyList data = valueOf(Kind::data);
      const CFIndex length = CFDataGetLength(bytes);
      if (length > 0) {
        data.text.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                         static_cast<std::size_t>(length));
      }
      return data;
    }
    if (type == CFDateGetTypeID()) {
      PropertyList date = valueOf(Kind::real);
      date.real = CFDateGetAbsoluteTime(static_cast<CFDateRef>(object));
      return date;
    }
    return valueOf(Kind::other);  // UIDs, a private type
  }

 private:
  std::optional<PropertyList> dictionary(CFDictionaryRef dictionary, std::size_t level) {
    const CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    std::vector<const void*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    PropertyList list = valueOf(PropertyList::Kind::dictionary);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
      std::optional<std::string> key = utf8Of(static_cast<CFStringRef>(keys[i]));
      if (!key) continue;
      std::optional<PropertyList> value = this->value(values[i], level + 1);
      if (!value) return std::nullopt;
      list.entries.emplace_back(std::move(*key), std::move(*value));
    }
    // A dictionary has no order of its own; keys are unique already.
    std::sort(list.entries.begin(), list.entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return list;
  }

  std::optional<PropertyList> array(CFArrayRef array, std::size_t level) {
    PropertyList list = valueOf(PropertyList::Kind::array);
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex i = 0; i < count; ++i) {
      std::optional<PropertyList> value = this->value(CFArrayGetValueAtIndex(array, i), level + 1);
      if (!value) return std::nullopt;
      list.items.push_back(std::move(*value));
    }
    return list;
  }

  std::size_t values_ = 0;
};

}  // namespace

std::optional<PropertyList> readPropertyList(std::span<const std::uint8_t> bytes) {
  // The bounds first, as off macOS, so that every system reads the same
  // lists whatever its CoreFoundation limits itself to.
  if (bytes.size() > maxBytes || !withinPropertyListBounds(bytes, maxDepth, maxNodes)) {
    return std::nullopt;
  }
  // The bytes stay the caller's: kCFAllocatorNull frees nothing.
  const Owned data(CFDataCreateWithBytesNoCopy(
      kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size()), kCFAllocatorNull));
  if (!data) return std::nullopt;
  CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
  const Owned list(CFPropertyListCreateWithData(kCFAllocatorDefault,
                                                static_cast<CFDataRef>(data.get()),
                                                kCFPropertyListImmutable, &format, nullptr));
  if (!list || format != kCFPropertyListBinaryFormat_v1_0) return std::nullopt;
  return Conversion().value(list.get(), 1);
}

}  // namespace msgbridge::platform
