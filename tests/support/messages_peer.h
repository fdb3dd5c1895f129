#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_peer.h"

namespace msgbridge::testing {

// What the peer does with a send besides answering it.
enum class OnSend {
  answerOnly,      // the store is left alone: the tool cannot confirm
  recordOutgoing,  // as Messages does: an outgoing message in the chat sent to
};

// A handler event as the peer got it: the handler's name and its
// parameters, in order.
struct HandlerCall {
  std::string handler;
  std::vector<std::string> parameters;
  bool operator==(const HandlerCall&) const = default;
};

// The handler call of an event request; nothing for any other request.
std::optional<HandlerCall> handlerCallOf(const nlohmann::json& request);

// The chat GUID and the text of a send event to a chat ("sendtext");
// nothing for any other request.
std::optional<std::pair<std::string, std::string>> sendOf(const nlohmann::json& request);

// The sends a peer was asked for so far: the chat's GUID and the text.
std::vector<std::pair<std::string, std::string>> sendsTo(const TestPeer& peer);

// An automation peer playing Messages for the send and check jobs: permission
// probes are answered "permitted", send events with the given answer. With
// recordOutgoing it writes, through a connection of its own, an outgoing
// ordinary message dated now: to the chat whose GUID a "sendtext" event
// names, or for a "sendtoparticipant" event to the newest one-to-one chat
// with the handle.
class MessagesPeer {
 public:
  explicit MessagesPeer(const std::filesystem::path& home, OnSend onSend = OnSend::recordOutgoing,
                        std::string answer = R"({"result":null})");

  // The sends asked for so far: the chat's GUID and the text.
  std::vector<std::pair<std::string, std::string>> sends() const;

 private:
  std::filesystem::path store_;
  OnSend onSend_;
  std::string answer_;
  TestPeer peer_;  // last: it serves once everything else is in place
};

}  // namespace msgbridge::testing
