// A development aid for the demo, not part of the tool: plays the Messages app
// for msgbridge off macOS. It serves the automation socket under a home
// folder, allows automation, and answers a send event the way Messages would:
// it records the outgoing message in the home's store, still being sent,
// then marks it sent, so that the tool can confirm it. Like current Messages,
// it cannot find a chat by a GUID of the form "any;-;...", and answers as the
// first handler then does (error 1728); the tool then sends to the person
// ("sendtoparticipant"). The peer takes the store's chats as the Mac's
// accounts, all enabled, and chooses as the second handler does: the
// person's chat on the account named, when that chat is of the service, or
// else the person's chat of the service, and for RCS then the same with
// SMS. Where none stands for an account of the service, it answers as the
// handler does when it finds no account (error 1729).
//
//   sample_peer HOME [REQUESTS]   ends after REQUESTS requests, or on SIGTERM
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/peer_wire.h"
#include "support/send_recorder.h"

namespace {

using msgbridge::testing::HandlerCall;
using msgbridge::testing::SendRecorder;
using nlohmann::json;

int wakePipe[2] = {-1, -1};

extern "C" void onTerm(int) { (void)!::write(wakePipe[1], "t", 1); }

json error(int number) { return {{"error", {{"number", number}}}}; }

// The chat a send goes to, by its GUID or by the person, the service and the
// account.
std::optional<std::int64_t> chatOf(SendRecorder& store, const HandlerCall& call) {
  if (call.handler == "sendtext") {
    if (call.parameters[0].rfind("any;", 0) == 0) return std::nullopt;  // as current Messages
    return store.chatWithGuid(call.parameters[0]);
  }
  return store.chatWithPerson(call.parameters[0], call.parameters[1], call.parameters[2]);
}

json answerTo(const json& request, const std::string& store) {
  if (request.value("op", "") == "permission") return {{"status", 0}};
  if (request.value("op", "") != "event") return error(-1708);  // not understood
  const std::optional<HandlerCall> call = msgbridge::testing::handlerCallOf(request);
  if (!call || !((call->handler == "sendtext" && call->parameters.size() == 2) ||
                 (call->handler == "sendtoparticipant" && call->parameters.size() == 4))) {
    return error(-1721);  // wrong handler or number of parameters
  }
  if (call->parameters.size() == 2) {
    std::printf("sample peer: send to chat %s: %s\n", call->parameters[0].c_str(),
                call->parameters[1].c_str());
  } else {
    std::printf("sample peer: send to %s on %s (account \"%s\"): %s\n", call->parameters[0].c_str(),
                call->parameters[1].c_str(), call->parameters[2].c_str(),
                call->parameters[3].c_str());
  }
  SendRecorder recorder(store);
  const std::optional<std::int64_t> chat = chatOf(recorder, *call);
  std::optional<int> failed;
  if (!chat) {
    // The handlers' own numbers (sending/send.h): the first's for a chat
    // Messages cannot find by its GUID, the second's for no account of the
    // service; either sent nothing.
    failed = call->handler == "sendtext" ? 1728 : 1729;
  } else {
    // As Messages: the message at once, still being sent, then marked sent.
    const std::optional<std::int64_t> message = recorder.record(*chat, call->parameters.back());
    if (!message || !recorder.markSent(*message)) failed = -1708;
  }
  if (failed) std::printf("sample peer: error %d\n", *failed);
  std::fflush(stdout);
  return failed ? error(*failed) : json{{"result", nullptr}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sample_peer HOME [REQUESTS]\n");
    return 2;
  }
  const std::string home = argv[1];
  const std::string store = home + "/Library/Messages/chat.db";
  std::optional<long> requests;
  if (argc == 3) requests = std::strtol(argv[2], nullptr, 10);

  if (::pipe(wakePipe) != 0) return 1;
  struct sigaction term {};
  term.sa_handler = onTerm;
  ::sigaction(SIGTERM, &term, nullptr);
  ::sigaction(SIGINT, &term, nullptr);

  try {
    msgbridge::testing::PeerSocket socket(home);
    socket.serve(
        wakePipe[0],
        [&](const json& request) -> std::optional<std::string> {
          if (!request.is_object()) return std::nullopt;
          try {
            return answerTo(request, store).dump();
          } catch (const json::exception&) {
            return error(-1708).dump();  // a request of an unexpected shape
          }
        },
        requests);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "sample peer: %s\n", failure.what());
    return 1;
  }
  return 0;
}
