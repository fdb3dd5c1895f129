#include "support/property_list_builder.h"

#include <CoreFoundation/CoreFoundation.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace msgbridge::testing {
namespace {

struct Release {
  void operator()(CFTypeRef object) const { CFRelease(object); }
};
using Owned = std::unique_ptr<std::remove_pointer_t<CFTypeRef>, Release>;

const UInt8* bytesOf(const std::string& text) {
  return reinterpret_cast<const UInt8*>(text.data());
}

Owned objectOf(const platform::PropertyList& value) {
  using Kind = platform::PropertyList::Kind;
  switch (value.kind) {
    case Kind::dictionary: {
      CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
          kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
      Owned owned(dictionary);
      for (const auto& [key, entry] : value.entries) {
        // The dictionary retains what it holds.
        const Owned name(CFStringCreateWithBytes(kCFAllocatorDefault, bytesOf(key),
                                                 static_cast<CFIndex>(key.size()),
                                                 kCFStringEncodingUTF8, false));
        if (!name) throw std::invalid_argument("binaryPropertyList: a key is no UTF-8");
        CFDictionarySetValue(dictionary, name.get(), objectOf(entry).get());
      }
      return owned;
    }
    case Kind::array: {
      CFMutableArrayRef array =
          CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
      Owned owned(array);
      for (const platform::PropertyList& item : value.items) {
        CFArrayAppendValue(array, objectOf(item).get());
      }
      return owned;
    }
    case Kind::integer: {
      const std::int64_t number = value.integer;
      return Owned(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &number));
    }
    case Kind::real: {
      const double number = value.real;
      return Owned(CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &number));
    }
    case Kind::boolean:
      // The constants are not the caller's: this reference is a retain of its own.
      return Owned(CFRetain(value.integer != 0 ? kCFBooleanTrue : kCFBooleanFalse));
    case Kind::text: {
      Owned text(CFStringCreateWithBytes(kCFAllocatorDefault, bytesOf(value.text),
                                         static_cast<CFIndex>(value.text.size()),
                                         kCFStringEncodingUTF8, false));
      if (!text) break;
      return text;
    }
    case Kind::data:
      return Owned(CFDataCreate(kCFAllocatorDefault, bytesOf(value.text),
                                static_cast<CFIndex>(value.text.size())));
    case Kind::other:
      break;
  }
  throw std::invalid_argument("binaryPropertyList: no way to write this value");
}

}  // namespace

std::vector<std::uint8_t> binaryPropertyList(const platform::PropertyList& list) {
  const Owned object = objectOf(list);
  const Owned written(CFPropertyListCreateData(kCFAllocatorDefault, object.get(),
                                               kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
  if (!written) throw std::invalid_argument("binaryPropertyList: CoreFoundation wrote nothing");
  const auto data = static_cast<CFDataRef>(written.get());
  const UInt8* bytes = CFDataGetBytePtr(data);
  return {bytes, bytes + CFDataGetLength(data)};
}

}  // namespace msgbridge::testing
