#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/contacts.h"

namespace msgbridge {

// Whether building Names may ask the person for contacts access.
enum class Asking { never, ifUndecided };

// A run's way to turn handles into full names through the person's contacts.
// Without contacts access there is no name; nothing here ever fails.
class Names {
 public:
  // The longest wait for the person to answer an access request.
  static constexpr std::chrono::seconds accessWait{120};

  // Reads the authorisation status; when it is not determined and asking is
  // allowed, requests access and waits for the answer at most `wait`, then
  // reads the status again. Connects when access is authorised.
  explicit Names(Asking ask, platform::ContactsService& contacts = platform::systemContacts(),
                 std::chrono::milliseconds wait = accessWait);

  // The full name of the first contact with this handle (searched as an
  // e-mail address when it holds "@", else as a phone number); nothing
  // without access, without such a contact, or for a name that is empty.
  // Each call searches afresh.
  std::optional<std::string> name(const std::string& handle) const;

 private:
  platform::ContactsService& contacts_;
  std::unique_ptr<platform::ContactStore> store_;  // present only with access
};

}  // namespace msgbridge
