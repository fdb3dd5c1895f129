#include "text/utf8.h"

#include <unicode/utf8.h>

namespace msgbridge {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

}  // namespace

bool isUtf8(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* s = bytes.data();
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repairUtf8(std::string_view bytes) {
  auto s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::string out;
  std::int64_t i = 0;
  std::int64_t clean = 0;  // start of the well-formed run not yet copied
  while (i < length) {
    std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c >= 0) continue;
    if (out.empty()) out.reserve(bytes.size() + replacement.size());
    out.append(bytes.substr(clean, start - clean)).append(replacement);
    clean = i;
  }
  if (clean == 0) return std::string(bytes);
  out.append(bytes.substr(clean));
  return out;
}

}  // namespace msgbridge
