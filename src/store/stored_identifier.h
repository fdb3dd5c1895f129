#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/texts.h"

namespace msgbridge {

// Messages keeps a phone number's conversation under the number as it
// normalises it, without spaces, hyphens or parentheses ("+15551234567"),
// while hosts often have it as people write it ("+1 (555) 123-4567").

// A phone number with its spaces, hyphens and parentheses removed; nothing
// for an address with "@", or a number that holds none of them. Meant for a
// handle that looks like a person, whose only such characters stand alone.
[[nodiscard]] std::optional<std::string> withoutPunctuation(std::string_view handle);

// The identifier the store keeps the handle's one-to-one conversation
// under: the handle itself where a one-to-one chat has it as its
// identifier; else its number without punctuation where one has that; else
// the handle. One statement, and only for a number written with
// punctuation. A failing statement ends the run with unknownFormat.
std::string storedIdentifier(const Texts& texts, const std::string& handle);

}  // namespace msgbridge
