#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/reply.h"
#include "app/request_checks.h"
#include "app/stop.h"
#include "jobs/jobs.h"
#include "sending/send.h"
#include "store/sent_messages.h"
#include "store/stored_identifier.h"
#include "store/texts.h"
#include "text/unicode.h"

namespace msgbridge {
namespace {

constexpr std::size_t longestText = 2000;  // characters, after trimming

// Messages writes the outgoing row at once and marks it sent or failed
// within moments, mostly; past about 6 s the reply goes out unconfirmed
// rather than keep the host waiting.
constexpr int confirmationAttempts = 20;
constexpr std::chrono::milliseconds attemptPause{300};

struct Outgoing {
  std::string handle;  // as given; the store may keep the conversation without its punctuation
  std::string words;   // trimmed
};

// The request's fields, checked before the store is opened so that a bad
// request is told as such whatever the state of the store.
Outgoing checkedRequest(const Request& in) {
  std::string person = handle(in);
  auto text = in.find("text");
  if (text == in.end() || !text->is_string()) stop(Stop::badInput);
  std::string_view words = trimBlanks(text->get_ref<const std::string&>());
  if (words.empty() || characterCount(words) > longestText) stop(Stop::badInput);
  return {std::move(person), std::string(words)};
}

// Watches the store for the sent message until Messages has recorded it as
// sent or failed. A statement that fails (the store locked past its
// time-out, say) only means this attempt saw nothing.
bool confirmed(const SentMessages& sent, const std::string& handle, std::int64_t since) {
  for (int attempt = 0; attempt < confirmationAttempts; ++attempt) {
    std::this_thread::sleep_for(attemptPause);
    switch (sent.outcomeSince(handle, since)) {
      case SentMessages::Outcome::sent:
        return true;
      case SentMessages::Outcome::failed:
        return false;
      case SentMessages::Outcome::notYetKnown:
        break;
    }
  }
  return false;
}

}  // namespace

void sendJob(const Request& in) {
  const Outgoing outgoing = checkedRequest(in);
  const Texts texts = Texts::ready();
  const SentMessages sent(texts);
  // The conversation as the store keeps it, which is also how Messages
  // knows the person.
  const std::string person = storedIdentifier(texts, outgoing.handle);
  const std::optional<std::string> chat = sent.chatToSendInto(person);
  if (!chat) stop(Stop::noThread);
  // Taken before the hand-over, so that the sent message is newer than it.
  const std::int64_t before = sent.newestKey();
  // Read before the hand-over too, so that sending never comes back to the store.
  const SentMessages::ChatAccount account = sent.chatAccount(*chat);
  send(outgoing.words, Recipient{.chat = *chat,
                                 .handle = person,
                                 .service = chatService(account.serviceName, *chat),
                                 .account = account.accountId.value_or("")});
  answer(Reply{{"sent", true}, {"confirmed", confirmed(sent, person, before)}});
}

}  // namespace msgbridge
