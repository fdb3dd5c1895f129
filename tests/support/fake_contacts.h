#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/contacts.h"

namespace msgbridge::testing {

// How the person answers an access request.
enum class AccessReply {
  grantAtOnce,             // granted before the request returns
  denyAtOnce,              // denied before the request returns
  grantFromAnotherThread,  // granted a little later, on another thread
  never,                   // no answer until the test calls answerLate
};

// A contacts service that answers from tables the test fills and records
// every call, in order:
//   "status", "connect N", "request N", "release N" (connection N goes),
//   "email TEXT", "phone TEXT", "fullName \"NAME\"" or "fullName (none)".
class FakeContacts final : public platform::ContactsService {
 public:
  explicit FakeContacts(int status, AccessReply reply = AccessReply::never)
      : status_(status), reply_(reply) {}
  FakeContacts(const FakeContacts&) = delete;
  FakeContacts& operator=(const FakeContacts&) = delete;
  ~FakeContacts() override;

  // What a search for exactly this text finds: one entry per contact, its
  // full name, or nothing for a contact the formatter cannot name.
  using Found = std::vector<std::optional<std::string>>;
  std::map<std::string, Found> byEmail;
  std::map<std::string, Found> byPhone;
  // Searches for these texts fail.
  std::set<std::string> failing;

  int authorizationStatus() override;
  std::unique_ptr<platform::ContactStore> connect() override;
  std::optional<std::string> fullName(const platform::Contact& contact) override;

  // The calls recorded since the last take, which are then forgotten.
  std::vector<std::string> takeCalls();

  // Answers a request left unanswered: sets the status, then runs the
  // completion on another thread, as a platform might long after the asker
  // stopped waiting. False when no request is waiting for its answer.
  bool answerLate(int status);

 private:
  class Store;

  void record(std::string call);
  void answer(std::function<void()> completion);
  std::optional<platform::Contacts> search(const std::map<std::string, Found>& table,
                                           const std::string& text);

  std::mutex mutex_;
  int status_;
  AccessReply reply_;
  int connections_ = 0;
  std::vector<std::string> calls_;
  std::function<void()> pending_;
  std::thread answering_;
};

}  // namespace msgbridge::testing
