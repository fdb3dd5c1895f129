#import <Contacts/Contacts.h>
#import <Foundation/Foundation.h>

#include "platform/apple/ns_string.h"
#include "platform/contacts.h"

namespace msgbridge::platform {
namespace {

class SystemContact final : public Contact {
 public:
  explicit SystemContact(CNContact* _Nonnull contact) : contact_(contact) {}
  CNContact* _Nonnull get() const { return contact_; }

 private:
  CNContact* _Nonnull contact_;
};

class SystemContactStore final : public ContactStore {
 public:
  explicit SystemContactStore(CNContactStore* _Nonnull store) : store_(store) {}

  void requestAccess(std::function<void()> completion) override {
    @autoreleasepool {
      // The caller may drop this connection once the request is made; the
      // handler holds on to the store so the request outlives it. The answer
      // itself is read afterwards from the authorisation status.
      CNContactStore* store = store_;
      [store_ requestAccessForEntityType:CNEntityTypeContacts
                       completionHandler:^(BOOL, NSError* _Nullable) {
                         (void)store;
                         completion();
                       }];
    }
  }

  std::optional<Contacts> matchingEmailAddress(const std::string& address) override {
    @autoreleasepool {
      NSString* text = toNSString(address);
      if (text == nil) return std::nullopt;
      return fetch([CNContact predicateForContactsMatchingEmailAddress:text]);
    }
  }

  std::optional<Contacts> matchingPhoneNumber(const std::string& number) override {
    @autoreleasepool {
      NSString* text = toNSString(number);
      if (text == nil) return std::nullopt;
      CNPhoneNumber* phone = [[CNPhoneNumber alloc] initWithStringValue:text];
      return fetch([CNContact predicateForContactsMatchingPhoneNumber:phone]);
    }
  }

 private:
  // Fetches only what the full name needs. The error is dropped: a failed
  // search is simply no answer.
  std::optional<Contacts> fetch(NSPredicate* _Nonnull predicate) {
    id<CNKeyDescriptor> fullName =
        [CNContactFormatter descriptorForRequiredKeysForStyle:CNContactFormatterStyleFullName];
    NSArray<id<CNKeyDescriptor>>* keys = @[ fullName ];
    NSArray<CNContact*>* found = [store_ unifiedContactsMatchingPredicate:predicate
                                                              keysToFetch:keys
                                                                    error:nullptr];
    if (found == nil) return std::nullopt;
    Contacts contacts;
    contacts.reserve(found.count);
    for (CNContact* contact in found) contacts.push_back(std::make_unique<SystemContact>(contact));
    return contacts;
  }

  CNContactStore* _Nonnull store_;
};

class SystemContacts final : public ContactsService {
 public:
  int authorizationStatus() override {
    CNAuthorizationStatus status =
        [CNContactStore authorizationStatusForEntityType:CNEntityTypeContacts];
    return static_cast<int>(status);
  }

  std::unique_ptr<ContactStore> connect() override {
    return std::make_unique<SystemContactStore>([[CNContactStore alloc] init]);
  }

  std::optional<std::string> fullName(const Contact& contact) override {
    // Only contacts that a search here gave carry a CNContact.
    const auto* found = dynamic_cast<const SystemContact*>(&contact);
    if (found == nullptr) return std::nullopt;
    @autoreleasepool {
      NSString* name = [CNContactFormatter stringFromContact:found->get()
                                                       style:CNContactFormatterStyleFullName];
      if (name == nil) return std::nullopt;
      return fromNSString(name);
    }
  }
};

}  // namespace

ContactsService& systemContacts() {
  static SystemContacts contacts;
  return contacts;
}

}  // namespace msgbridge::platform
