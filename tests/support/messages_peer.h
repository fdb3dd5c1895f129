#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/peer_wire.h"
#include "support/test_peer.h"

namespace msgbridge::testing {

// Answers to the tool's requests, as Messages and the send handlers give them.
namespace answer {
inline const std::string permitted = R"({"status":0})";  // to the permission probe
inline const std::string sent = R"({"result":null})";
inline const std::string refused = R"({"error":{"number":-1743}})";     // automation is off
// The first handler's own number (sending/send.h, chatNotFound): Messages
// has no chat with that GUID, and nothing was sent.
inline const std::string noSuchChat = R"({"error":{"number":1728}})";
// The second handler's own number (sending/send.h, noAccount): Messages has
// no account of the chat's service, and nothing was sent.
inline const std::string noAccount = R"({"error":{"number":1729}})";
// Messages' errAENoSuchObject, from anything but the first handler's lookup.
inline const std::string noSuchObject = R"({"error":{"number":-1728}})";
}  // namespace answer

// Whether the peer writes a send it answered answer::sent in the store.
enum class Record {
  nothing,          // the store is left alone: the tool cannot confirm
  inTheChatSentTo,  // as Messages does, through a connection of its own
};

// How a send Messages wrote as still being sent ends: marked sent (is_sent
// 1), marked failed (error 22, "Not Delivered"), or never within the test.
enum class Settling { sent, failed, never };

// How the peer plays Messages. A send event names the chat's GUID and the
// text ("sendtext") or the handle, the service, the account and the text
// ("sendtoparticipant"); the chat it went to is the chat with that GUID, or
// the one the second handler's choice of account leads to, taking the
// store's chats as the Mac's accounts (SendRecorder::chatWithPerson). Where
// no chat stands for an account of the service, the peer answers as the
// handler then does, answer::noAccount, in place of answer::sent.
struct MessagesRole {
  Answer permission = answer::permitted;  // to the permission probe
  Answer toChat = answer::sent;           // to "sendtext", and to any other request
  Answer toPerson = answer::sent;         // to "sendtoparticipant"
  // With Record::inTheChatSentTo, every send to a chat must go to one the
  // store has, or the test fails; sends answered answer::sent are recorded
  // as Messages records them: before the answer, an outgoing ordinary
  // message dated now with the text sent, still being sent; `settlesAfter`
  // later (at once: before the answer too), as `settles` says.
  Record record = Record::inTheChatSentTo;
  Settling settles = Settling::sent;
  std::chrono::milliseconds settlesAfter{0};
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
  // Settles the recorded message as the role says, now or later.
  void settle(std::int64_t message);

  std::filesystem::path store_;
  MessagesRole role_;
  std::mutex settlingMutex_;
  std::vector<std::jthread> settling_;  // the sends that settle later, each waiting its time
  TestPeer peer_;  // last: it serves once everything else is in place
};

}  // namespace msgbridge::testing
