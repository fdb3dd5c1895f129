#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace msgbridge::platform {

// The person's contacts, as the platform offers them: the class-level side
// (authorisation, new connections, full-name formatting) and connections
// that search. Callers hold the logic; implementations only answer.

// The authorisation status for contacts, as the platform reports it; any
// value but authorized means no access.
namespace contactsAuthorization {
inline constexpr int notDetermined = 0;
inline constexpr int restricted = 1;
inline constexpr int denied = 2;
inline constexpr int authorized = 3;
}  // namespace contactsAuthorization

// One contact as a search gave it, holding at least the fields full-name
// formatting needs.
class Contact {
 public:
  virtual ~Contact() = default;
};

using Contacts = std::vector<std::unique_ptr<Contact>>;

// A connection to the contacts database.
class ContactStore {
 public:
  virtual ~ContactStore() = default;

  // Asks the person for access. The completion runs exactly once, on a thread
  // of the platform's choosing, when the person has answered or the request
  // has ended; it may run before this returns.
  virtual void requestAccess(std::function<void()> completion) = 0;

  // The contacts with this e-mail address, in the store's order; nothing when
  // the search fails.
  [[nodiscard]] virtual std::optional<Contacts> matchingEmailAddress(
      const std::string& address) = 0;

  // The contacts with this phone number, the number made from the unchanged
  // handle text; in the store's order; nothing when the search fails.
  [[nodiscard]] virtual std::optional<Contacts> matchingPhoneNumber(const std::string& number) = 0;
};

// The platform's contacts service.
class ContactsService {
 public:
  virtual ~ContactsService() = default;

  // The current authorisation status (contactsAuthorization values).
  virtual int authorizationStatus() = 0;

  // A new connection; never absent.
  virtual std::unique_ptr<ContactStore> connect() = 0;

  // The contact's full name, or nothing.
  [[nodiscard]] virtual std::optional<std::string> fullName(const Contact& contact) = 0;
};

// The platform's own contacts service, alive until the process ends.
ContactsService& systemContacts();

}  // namespace msgbridge::platform
