#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"

namespace msgbridge::testing {

// The automation peer's end of the wire the tool speaks off macOS: a Unix
// stream socket at HOME/Library/Messages/automation.sock, one request per
// connection, one JSON object and a line feed each way. Needs no test
// framework, so the demo's sample peer serves through it too.

// What the peer answers to one request: the line (a line feed is added), or
// nothing to hang up without answering.
using Answer = std::optional<std::string>;

// Gives the answer to one request: the request parsed, or, when it is not
// JSON, a string holding its raw line.
using Responder = std::function<Answer(const nlohmann::json& request)>;

// The listening socket of a home folder. Bound under a passing name and then
// moved into place, so whoever sees the path can connect at once; removed
// when the object goes.
class PeerSocket {
 public:
  // Throws std::runtime_error when the socket cannot be served.
  explicit PeerSocket(const std::filesystem::path& home);
  PeerSocket(const PeerSocket&) = delete;
  PeerSocket& operator=(const PeerSocket&) = delete;
  ~PeerSocket();

  // Serves connections one at a time, until `stop` is readable or `limit`
  // requests have been served (nothing: no limit).
  void serve(int stop, const Responder& respond, std::optional<long> limit = std::nullopt) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  platform::UniqueFd listener_;
};

// A handler event as the peer got it: the handler's name ("sendtext",
// "sendtoparticipant") and its parameters, in order.
struct HandlerCall {
  std::string handler;
  std::vector<std::string> parameters;
  bool operator==(const HandlerCall&) const = default;
};

// The handler call of an event request; nothing for any other request, or
// for an event not of the shape the tool sends.
std::optional<HandlerCall> handlerCallOf(const nlohmann::json& request);

}  // namespace msgbridge::testing
