// The archive scan on arbitrary bytes, and the display text made from it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harness.h"
#include "store/value.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "text/words.h"

namespace {

using msgbridge::fuzzing::require;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace msgbridge;
  const std::span<const std::uint8_t> archive(data, size);
  const std::optional<std::string> found = words(archive);
  if (found) {
    // The text is well-formed UTF-8 copied out of the archive.
    require(isUtf8(bytesOf(*found)));
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    require(all.find(*found, 13) != std::string_view::npos);
  }

  const std::optional<std::string> shown = words(Value{}, Value{Bytes(data, data + size)});
  require(shown.has_value() == found.has_value());
  if (shown) {
    require(shown->find("\xEF\xBF\xBC") == std::string::npos);
    require(trimBlanks(*shown) == *shown);
    const std::size_t count = characterCount(*shown);
    require(firstCharacters(*shown, count) == *shown);
    if (count > 0) require(firstCharacters(*shown, count - 1).size() < shown->size());
  }
  return 0;
}
