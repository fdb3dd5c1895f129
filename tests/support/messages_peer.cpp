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
  const std::vector<std::string>& with = call->parameters;
  std::optional<std::int64_t> chat;
  if (!toPerson) {
    chat = store.chatWithGuid(with.front());
  } else if (with.size() == 4) {  // the handle, the service, the account, the text
    chat = store.chatWithPerson(with[0], with[1], with[2]);
  } else {
    chat = store.chatWithPerson(with.front());
  }
  if (!chat && toPerson) {
    // The handler found no account, and sent nothing; a refusal or another
    // failure of its look-ups comes first.
    return answer == answer::sent ? answer::noAccount : answer;
  }
  if (!chat) {
    ADD_FAILURE() << "sent to a chat or person the store does not have: " << with.front();
  } else if (answer == answer::sent) {
    if (const std::optional<std::int64_t> message = store.record(*chat, with.back())) {
      settle(*message);
    } else {
      ADD_FAILURE() << "the peer could not record the send: " << store.error();
    }
  }
  return answer;
}

void MessagesPeer::settle(std::int64_t message) {
  if (role_.settles == Settling::never) return;
  const auto mark = [store = store_, settles = role_.settles, message] {
    SendRecorder recorder(store);
    const bool marked =
        settles == Settling::sent ? recorder.markSent(message) : recorder.markFailed(message);
    if (!marked) ADD_FAILURE() << "the peer could not settle the send: " << recorder.error();
  };
  if (role_.settlesAfter <= std::chrono::milliseconds::zero()) return mark();
  // Through a connection of its own, as Messages settles a send while the
  // tool watches; the peer's thread answers meanwhile.
  const std::lock_guard<std::mutex> lock(settlingMutex_);
  settling_.emplace_back([mark, after = role_.settlesAfter] {
    std::this_thread::sleep_for(after);
    mark();
  });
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
