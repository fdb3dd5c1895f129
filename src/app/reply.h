#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace msgbridge {

// The reply: a JSON object of texts, 64-bit integers, booleans, null, arrays
// of objects and objects.
using Reply = nlohmann::json;

// A text that may be absent, as the reply holds it: the text, or null.
inline Reply textOrNull(const std::optional<std::string>& text) {
  return text ? Reply(*text) : Reply(nullptr);
}

// The reply as compact JSON with no line break after it, or nothing when it
// cannot be written (a text that is not UTF-8).
[[nodiscard]] std::optional<std::string> serialise(const Reply& reply);

// Writes the reply to standard output and ends the run with status 0; with
// status 1 and nothing written when it cannot be serialised, and with status 1
// when standard output does not take all of it.
[[noreturn]] void answer(const Reply& reply);

// For a job that writes many replies, one a line (a watch): writes the reply
// and a line feed to standard output, all of it or nothing of it as far as
// the reader can tell, at once (nothing is buffered). False when the reply
// cannot be serialised or standard output takes it no longer (the reader
// went away); a closed output never ends the run by SIGPIPE.
[[nodiscard]] bool writeLine(const Reply& reply);

}  // namespace msgbridge
