#pragma once

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

namespace msgbridge::platform {

// How long the peer may take to answer, like the system's own time-out for an
// Apple Event.
inline constexpr std::chrono::seconds peerTimeout{60};

// Off macOS the Messages app is played by "the automation peer": a process
// serving a Unix stream socket at home + "/Library/Messages/automation.sock".
// One request per connection: one JSON object and a line feed each way.
//
// Sends the request and gives the peer's answer, or nothing when there is no
// peer, when it runs under another user id than this process, when it does
// not answer within the time-out, or when the answer is not JSON.
[[nodiscard]] std::optional<nlohmann::json> askPeer(
    const nlohmann::json& request, std::chrono::milliseconds timeout = peerTimeout);

}  // namespace msgbridge::platform
