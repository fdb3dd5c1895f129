#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "store/value.h"

namespace msgbridge {

// A message's display text from its row's text and attributedBody values:
// the text when it is a non-empty text, else the string inside the archive
// when the body is a byte string; then without U+FFFC and trimmed of blanks.
// Nothing when no text can be had; the empty text is a result of its own.
[[nodiscard]] std::optional<std::string> words(const Value& text, const Value& body);

// The plain string of an archived rich text (a typed-stream archive): the
// counted UTF-8 bytes after its first "NSString" class name, uncleaned.
// Nothing when the archive does not have that shape or the bytes are not
// UTF-8. Never reads outside the span.
[[nodiscard]] std::optional<std::string> words(std::span<const std::uint8_t> inAttributedBody);

}  // namespace msgbridge
