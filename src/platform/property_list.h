#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace msgbridge::platform {

// A property list value, as far as the tool reads one.
struct PropertyList {
  enum class Kind { dictionary, array, integer, text, data, boolean, real, other };
  Kind kind = Kind::other;
  // integer (an unsigned one above INT64_MAX reads as other), boolean 0/1
  std::int64_t integer = 0;
  double real = 0;   // real, or a date as seconds since 2001-01-01 UTC
  std::string text;  // text (UTF-8) or data (the bytes)
  // dictionary, sorted by key (byte order) since macOS keeps no order; a key
  // written twice reads once, with one of its values; keys that are no
  // well-formed Unicode are left out
  std::vector<std::pair<std::string, PropertyList>> entries;
  std::vector<PropertyList> items;  // array

  friend bool operator==(const PropertyList&, const PropertyList&) = default;
};

// Reads a binary property list, the form Messages writes. Nothing for bytes
// that are no binary property list (an XML one among them), more than
// maxBytes long, nested deeper than maxDepth, or holding more than maxNodes
// values in all: what a synced device or a damaged store may have written
// reads as nothing, never a crash. A collection is one level of nesting
// (maxDepth nested arrays read); every value counts, the list itself too,
// once for each place that refers to it (a binary list may refer to one
// object from many places). A list holding a null, a set or an integer
// beyond 64 bits, or a dictionary keyed by anything but text without a zero
// character, reads as nothing (the two systems' readers differ there). Text
// that is no well-formed Unicode, and UIDs (keyed archives), read as other.
inline constexpr std::size_t maxBytes = 1 << 20, maxDepth = 32, maxNodes = 100000;
[[nodiscard]] std::optional<PropertyList> readPropertyList(std::span<const std::uint8_t> bytes);

}  // namespace msgbridge::platform
