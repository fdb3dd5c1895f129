#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace msgbridge {

// The request: a JSON object exactly as parsed; the empty input is the empty object.
using Request = nlohmann::json;

// Parses request bytes: no bytes give the empty object; anything that is not
// one JSON object (invalid JSON or UTF-8, an array, a bare value) gives nothing.
[[nodiscard]] std::optional<Request> parseRequest(std::string_view bytes);

// Reads standard input to its end and parses it; ends the run with badInput
// when it is not a request.
Request readInput();

}  // namespace msgbridge
