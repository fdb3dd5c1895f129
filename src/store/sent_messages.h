#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/texts.h"

namespace msgbridge {

// What the store tells a send: the chat to send into, where the store stood
// before the hand-over, the account the chat belongs to, and what Messages
// has recorded of the sent message. The statements are built from the
// conversation filter when it is made.
class SentMessages {
 public:
  // Looks once whether the store records a send's outcome (message.error,
  // message.is_sent).
  explicit SentMessages(const Texts& texts);

  // The GUID of the handle's one-to-one chat whose latest message is newest;
  // nothing when no such chat has a message, or its GUID is not text. A
  // failing statement ends the run with unknownFormat.
  [[nodiscard]] std::optional<std::string> chatToSendInto(const std::string& handle) const;

  // The newest message key, 0 for an empty store; taken before the
  // hand-over, so that the sent message is newer. A failing statement ends
  // the run with unknownFormat.
  std::int64_t newestKey() const;

  // The chat's service and account as the store names them (service_name,
  // account_id). Not part of the layout test: each reads as nothing where its
  // statement fails (a store without the column), there is no row, or the
  // value is not text.
  struct ChatAccount {
    std::optional<std::string> serviceName;
    std::optional<std::string> accountId;
  };
  ChatAccount chatAccount(const std::string& guid) const;

  // What the store shows of a send: Messages writes the outgoing row at once
  // (is_sent 0, error 0) while it is still sending, then marks it sent
  // (is_sent 1) or failed (error non-zero; 22, or 4 for carrier texts).
  enum class Outcome {
    sent,         // recorded as sent, without error
    failed,       // recorded as failed: there is no waiting it out
    notYetKnown,  // no such row yet, one still being sent, or the statement failed
  };

  // The outcome of an outgoing ordinary message of a one-to-one chat with
  // the handle, newer than the key. Any chat with the handle counts and the
  // text is not compared: Messages may record the send in another chat of
  // the conversation. Among several such rows a failed one decides, then a
  // sent one: a failure is never taken for success. A store without
  // message.error records no failure; one without message.is_sent counts any
  // row without error as sent. A failing statement reads as notYetKnown.
  [[nodiscard]] Outcome outcomeSince(const std::string& handle, std::int64_t key) const;

 private:
  const Texts& texts_;
  std::string chatLookup_;
  std::string outcome_;
};

}  // namespace msgbridge
