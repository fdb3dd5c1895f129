#include "text/words.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/unicode.h"
#include "text/utf8.h"

namespace msgbridge {
namespace {

// 0x04 0x0B "streamtyped": the start of every typed-stream archive.
constexpr std::array<std::uint8_t, 13> archiveHeader = {
    0x04, 0x0B, 's', 't', 'r', 'e', 'a', 'm', 't', 'y', 'p', 'e', 'd'};
constexpr std::string_view stringClass = "NSString";
// The string's type tag "+" stands 4 bytes past its class name; the counted
// bytes follow right after it.
constexpr std::uint64_t markerDistance = 4;
constexpr std::uint8_t stringMarker = 0x2B;
constexpr std::uint8_t twoByteLength = 0x81;
constexpr std::uint8_t fourByteLength = 0x82;

// Attachments stand in the text as U+FFFC; the host shows them apart.
constexpr std::string_view objectReplacement = "\xEF\xBF\xBC";

std::string withoutObjectReplacements(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(objectReplacement, from)) != std::string_view::npos;
       from = at + objectReplacement.size()) {
    kept.append(text.substr(from, at - from));
  }
  kept.append(text.substr(from));
  return kept;
}

}  // namespace

std::optional<std::string> words(const Value& text, const Value& body) {
  std::optional<std::string> found;
  if (const auto* plain = as<std::string>(text)) found = *plain;
  // Emptiness is judged on the raw text: blanks or U+FFFC alone are a text of their own.
  if (!found || found->empty()) {
    if (const auto* archive = as<Bytes>(body)) found = words(std::span<const std::uint8_t>(*archive));
  }
  if (!found) return std::nullopt;
  std::string kept = withoutObjectReplacements(*found);
  return std::string(trimBlanks(kept));
}

std::optional<std::string> words(std::span<const std::uint8_t> d) {
  // Offsets are 64-bit so that no sum below can wrap.
  const std::uint64_t n = d.size();
  if (n <= archiveHeader.size()) return std::nullopt;
  if (!std::equal(archiveHeader.begin(), archiveHeader.end(), d.begin())) return std::nullopt;

  const std::string_view all(reinterpret_cast<const char*>(d.data()), d.size());
  const std::size_t classAt = all.find(stringClass);
  if (classAt == std::string_view::npos) return std::nullopt;
  const std::uint64_t e = classAt + stringClass.size();
  const std::uint64_t p = e + markerDistance + 1;  // the length field
  if (p >= n) return std::nullopt;
  if (d[e + markerDistance] != stringMarker) return std::nullopt;

  std::uint64_t length;
  std::uint64_t s;  // where the text starts
  const std::uint8_t b = d[p];
  if (b < 0x80) {
    length = b;
    s = p + 1;
  } else if (b == twoByteLength) {
    if (p + 2 >= n) return std::nullopt;
    length = d[p + 1] | std::uint64_t{d[p + 2]} << 8;
    s = p + 3;
  } else if (b == fourByteLength) {
    if (p + 4 >= n) return std::nullopt;
    length = d[p + 1] | std::uint64_t{d[p + 2]} << 8 | std::uint64_t{d[p + 3]} << 16 |
             std::uint64_t{d[p + 4]} << 24;
    s = p + 5;
  } else {
    return std::nullopt;
  }
  if (s + length > n) return std::nullopt;

  const auto bytes = d.subspan(static_cast<std::size_t>(s), static_cast<std::size_t>(length));
  if (!isUtf8(bytes)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace msgbridge
