#include "platform/contacts.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/linux/contacts_folder.h"
#include "platform/linux/phone_numbers.h"

namespace msgbridge::platform {
namespace {

// A card's name is all that full-name formatting needs.
class CardContact final : public Contact {
 public:
  explicit CardContact(std::optional<std::string> name) : name_(std::move(name)) {}
  const std::optional<std::string>& name() const { return name_; }

 private:
  std::optional<std::string> name_;
};

// E-mail addresses compare with letter case ignored.
std::string caseless(std::string_view address) {
  // Most addresses are ASCII, whose case folding is A-Z to a-z alone; ICU
  // is needed for the others only.
  if (std::ranges::all_of(address, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string folded(address);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
  }
  std::string folded;
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(address.data(), static_cast<int32_t>(address.size())))
      .foldCase()
      .toUTF8String(folded);
  return folded;
}

// The cards as they were when the connection was made, indexed so that a
// search is one lookup. The phone number index asks the phone number library
// only when a search needs it, since it is slow to load and start.
class FolderStore final : public ContactStore {
 public:
  explicit FolderStore(std::vector<Card> cards) : phones_(localeRegion()) {
    for (std::uint32_t owner = 0; owner < cards.size(); ++owner) {
      Card& card = cards[owner];
      names_.push_back(std::move(card.name));
      for (const std::string& address : card.emails) {
        std::vector<std::uint32_t>& owners = emails_[caseless(address)];
        if (owners.empty() || owners.back() != owner) owners.push_back(owner);
      }
      for (const std::string& number : card.phones) phones_.add(number, owner);
    }
  }

  // Nobody is asked here: whether the folder can be read is the answer.
  void requestAccess(std::function<void()> completion) override { completion(); }

  std::optional<Contacts> matchingEmailAddress(const std::string& address) override {
    auto found = emails_.find(caseless(address));
    if (found == emails_.end()) return Contacts{};
    return contactsOf(found->second);
  }

  std::optional<Contacts> matchingPhoneNumber(const std::string& number) override {
    return contactsOf(phones_.find(number));
  }

 private:
  Contacts contactsOf(const std::vector<std::uint32_t>& owners) const {
    Contacts contacts;
    for (std::uint32_t owner : owners) {
      contacts.push_back(std::make_unique<CardContact>(names_[owner]));
    }
    return contacts;
  }

  std::vector<std::optional<std::string>> names_;  // by owner: the card's position
  std::unordered_map<std::string, std::vector<std::uint32_t>> emails_;  // caseless address
  PhoneIndex phones_;
};

class FolderContacts final : public ContactsService {
 public:
  int authorizationStatus() override { return folderStatus(contactsFolder()); }

  std::unique_ptr<ContactStore> connect() override {
    return std::make_unique<FolderStore>(readCards(contactsFolder()));
  }

  std::optional<std::string> fullName(const Contact& contact) override {
    const auto* card = dynamic_cast<const CardContact*>(&contact);
    if (card == nullptr) return std::nullopt;
    return card->name();
  }
};

}  // namespace

ContactsService& systemContacts() {
  static FolderContacts contacts;
  return contacts;
}

}  // namespace msgbridge::platform
