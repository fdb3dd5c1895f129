#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/peer_wire.h"
#include "support/test_peer.h"

namespace msgbridge::testing {

// Answers Messages gives.
namespace answer {
inline const std::string permitted = R"({"status":0})";  // to the permission probe
inline const std::string sent = R"({"result":null})";
inline const std::string refused = R"({"error":{"number":-1743}})";     // automation is off
inline const std::string noSuchChat = R"({"error":{"number":-1728}})";  // no chat with that GUID
}  // namespace answer

// Whether the peer writes a send it answered answer::sent in the store.
enum class Record {
  nothing,          // the store is left alone: the tool cannot confirm
  inTheChatSentTo,  // as Messages does, through a connection of its own
};

// How the peer plays Messages. A send event names the chat's GUID and the
// text ("sendtext") or the handle, the service and the text
// ("sendtoparticipant"); the chat it went to is the chat with that GUID, or
// the newest one-to-one chat with the handle.
struct MessagesRole {
  Answer permission = answer::permitted;  // to the permission probe
  Answer toChat = answer::sent;           // to "sendtext", and to any other request
  Answer toPerson = answer::sent;         // to "sendtoparticipant"
  // With Record::inTheChatSentTo, every send event must go to a chat the
  // store has, or the test fails; sends answered answer::sent are recorded:
  // an outgoing ordinary message dated now, with the text sent and this
  // error (nothing: NULL; a number but 0 when Messages could not deliver it).
  Record record = Record::inTheChatSentTo;
  std::optional<std::int64_t> recordedError = 0;
  // When set, runs instead of recording that message: the test writes what
  // Messages should have written, given the chat the send went to.
  std::function<void(std::int64_t chat, const HandlerCall& send)> onSend;
};

// An automation peer playing Messages for the tool's jobs: it answers as
// its role says and records what it was asked.
class MessagesPeer {
 public:
  explicit MessagesPeer(const std::filesystem::path& home, MessagesRole role = {});

  // Every request so far, in order.
  std::vector<nlohmann::json> requests() const { return peer_.requests(); }
  // Every handler event so far, in order.
  std::vector<HandlerCall> calls() const;
  // The sends to a chat so far: the chat's GUID and the text.
  std::vector<std::pair<std::string, std::string>> sends() const;

 private:
  Answer respond(const nlohmann::json& request);

  std::filesystem::path store_;
  MessagesRole role_;
  TestPeer peer_;  // last: it serves once everything else is in place
};

}  // namespace msgbridge::testing
