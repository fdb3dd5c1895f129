#include "support/messages_peer.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/send_recorder.h"

namespace msgbridge::testing {

MessagesPeer::MessagesPeer(const std::filesystem::path& home, MessagesRole role)
    : store_(home / "Library/Messages/chat.db"),
      role_(std::move(role)),
      peer_(home, [this](const nlohmann::json& request) { return respond(request); }) {}

Answer MessagesPeer::respond(const nlohmann::json& request) {
  if (request.is_object() && request.value("op", nlohmann::json()) == "permission") {
    return role_.permission;
  }
  const std::optional<HandlerCall> call = handlerCallOf(request);
  const bool toPerson = call && call->handler == "sendtoparticipant";
  const Answer& answer = toPerson ? role_.toPerson : role_.toChat;
  if (!call || call->parameters.empty() || role_.record == Record::nothing) return answer;

  SendRecorder store(store_);
  const std::string& to = call->parameters.front();
  const std::optional<std::int64_t> chat =
      toPerson ? store.chatWithPerson(to) : store.chatWithGuid(to);
  if (!chat) {
    ADD_FAILURE() << "sent to a chat or person the store does not have: " << to;
  } else if (answer == answer::sent && role_.onSend) {
    role_.onSend(*chat, *call);
  } else if (answer == answer::sent &&
             !store.record(*chat, call->parameters.back(), role_.recordedError)) {
    ADD_FAILURE() << "the peer could not record the send: " << store.error();
  }
  return answer;
}

std::vector<HandlerCall> MessagesPeer::calls() const {
  std::vector<HandlerCall> all;
  for (const nlohmann::json& request : peer_.requests()) {
    if (auto call = handlerCallOf(request)) all.push_back(*call);
  }
  return all;
}

std::vector<std::pair<std::string, std::string>> MessagesPeer::sends() const {
  std::vector<std::pair<std::string, std::string>> all;
  for (const HandlerCall& call : calls()) {
    if (call.handler == "sendtext" && call.parameters.size() == 2) {
      all.emplace_back(call.parameters[0], call.parameters[1]);
    }
  }
  return all;
}

}  // namespace msgbridge::testing
