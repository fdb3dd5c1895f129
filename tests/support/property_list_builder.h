#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/property_list.h"

namespace msgbridge::testing {

// The value written as a binary property list by the system's own writer
// (libplist off macOS, CoreFoundation on macOS), as Messages would store it.
// Dictionaries are written in the order of their entries where the writer
// keeps one; equal scalars may be written once and referred to from each
// place. Kind::other, text with a zero byte (libplist takes C strings), or a
// list the writer refuses throw std::invalid_argument.
std::vector<std::uint8_t> binaryPropertyList(const platform::PropertyList& list);

// Values to build lists from, and to compare what is read with:
// plist::dictionary({{"le", plist::integer(5)}, {"lo", plist::integer(0)}}).
namespace plist {

using platform::PropertyList;

inline PropertyList of(PropertyList::Kind kind) {
  PropertyList value;
  value.kind = kind;
  return value;
}
inline PropertyList integer(std::int64_t number) {
  PropertyList value = of(PropertyList::Kind::integer);
  value.integer = number;
  return value;
}
inline PropertyList boolean(bool truth) {
  PropertyList value = of(PropertyList::Kind::boolean);
  value.integer = truth ? 1 : 0;
  return value;
}
inline PropertyList real(double number) {
  PropertyList value = of(PropertyList::Kind::real);
  value.real = number;
  return value;
}
inline PropertyList text(std::string_view utf8) {
  PropertyList value = of(PropertyList::Kind::text);
  value.text = utf8;
  return value;
}
inline PropertyList data(std::string_view bytes) {
  PropertyList value = of(PropertyList::Kind::data);
  value.text = bytes;
  return value;
}
inline PropertyList other() { return of(PropertyList::Kind::other); }
inline PropertyList array(std::vector<PropertyList> items = {}) {
  PropertyList value = of(PropertyList::Kind::array);
  value.items = std::move(items);
  return value;
}
inline PropertyList dictionary(std::vector<std::pair<std::string, PropertyList>> entries = {}) {
  PropertyList value = of(PropertyList::Kind::dictionary);
  value.entries = std::move(entries);
  return value;
}

}  // namespace plist
}  // namespace msgbridge::testing

namespace msgbridge::platform {

// For GoogleTest's messages: the value in a JSON-like form, data in hex.
inline void PrintTo(const PropertyList& value, std::ostream* out) {
  using Kind = PropertyList::Kind;
  switch (value.kind) {
    case Kind::dictionary: {
      *out << '{';
      const char* separator = "";
      for (const auto& [key, entry] : value.entries) {
        *out << separator << '"' << key << "\": ";
        PrintTo(entry, out);
        separator = ", ";
      }
      *out << '}';
      return;
    }
    case Kind::array: {
      *out << '[';
      const char* separator = "";
      for (const PropertyList& item : value.items) {
        *out << separator;
        PrintTo(item, out);
        separator = ", ";
      }
      *out << ']';
      return;
    }
    case Kind::integer:
      *out << value.integer;
      return;
    case Kind::boolean:
      *out << (value.integer != 0 ? "true" : "false");
      return;
    case Kind::real:
      *out << "real " << value.real;
      return;
    case Kind::text:
      *out << '"' << value.text << '"';
      return;
    case Kind::data: {
      constexpr char digits[] = "0123456789abcdef";
      *out << "<";
      for (const char c : value.text) {
        const auto byte = static_cast<unsigned char>(c);
        *out << digits[byte >> 4] << digits[byte & 0x0F];
      }
      *out << ">";
      return;
    }
    case Kind::other:
      *out << "other";
      return;
  }
}

}  // namespace msgbridge::platform
