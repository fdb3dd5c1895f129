#include "support/fake_contacts.h"

#include <chrono>
#include <utility>

namespace msgbridge::testing {
namespace {

class FakeContact final : public platform::Contact {
 public:
  explicit FakeContact(std::optional<std::string> name) : name(std::move(name)) {}
  std::optional<std::string> name;
};

}  // namespace

class FakeContacts::Store final : public platform::ContactStore {
 public:
  Store(FakeContacts& owner, int number) : owner_(owner), number_(number) {}
  ~Store() override { owner_.record("release " + std::to_string(number_)); }

  void requestAccess(std::function<void()> completion) override {
    owner_.record("request " + std::to_string(number_));
    owner_.answer(std::move(completion));
  }
  std::optional<platform::Contacts> matchingEmailAddress(const std::string& address) override {
    owner_.record("email " + address);
    return owner_.search(owner_.byEmail, address);
  }
  std::optional<platform::Contacts> matchingPhoneNumber(const std::string& number) override {
    owner_.record("phone " + number);
    return owner_.search(owner_.byPhone, number);
  }

 private:
  FakeContacts& owner_;
  int number_;
};

FakeContacts::~FakeContacts() {
  if (answering_.joinable()) answering_.join();
}

int FakeContacts::authorizationStatus() {
  record("status");
  std::lock_guard lock(mutex_);
  return status_;
}

std::unique_ptr<platform::ContactStore> FakeContacts::connect() {
  int number;
  {
    std::lock_guard lock(mutex_);
    number = ++connections_;
  }
  record("connect " + std::to_string(number));
  return std::make_unique<Store>(*this, number);
}

std::optional<std::string> FakeContacts::fullName(const platform::Contact& contact) {
  const auto& name = static_cast<const FakeContact&>(contact).name;
  record(name ? "fullName \"" + *name + "\"" : "fullName (none)");
  return name;
}

std::vector<std::string> FakeContacts::takeCalls() {
  std::lock_guard lock(mutex_);
  return std::exchange(calls_, {});
}

bool FakeContacts::answerLate(int status) {
  std::function<void()> completion;
  {
    std::lock_guard lock(mutex_);
    completion = std::exchange(pending_, nullptr);
    if (completion) status_ = status;
  }
  if (!completion) return false;
  std::thread(std::move(completion)).join();
  return true;
}

void FakeContacts::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void FakeContacts::answer(std::function<void()> completion) {
  namespace authorization = platform::contactsAuthorization;
  std::unique_lock lock(mutex_);
  switch (reply_) {
    case AccessReply::grantAtOnce:
    case AccessReply::denyAtOnce:
      status_ =
          reply_ == AccessReply::grantAtOnce ? authorization::authorized : authorization::denied;
      lock.unlock();
      completion();  // before requestAccess returns, as the platform may
      return;
    case AccessReply::grantFromAnotherThread:
      answering_ = std::thread([this, completion = std::move(completion)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
          std::lock_guard answered(mutex_);
          status_ = authorization::authorized;
        }
        completion();
      });
      return;
    case AccessReply::never:
      pending_ = std::move(completion);
      return;
  }
}

std::optional<platform::Contacts> FakeContacts::search(const std::map<std::string, Found>& table,
                                                       const std::string& text) {
  if (failing.contains(text)) return std::nullopt;
  platform::Contacts contacts;
  if (auto found = table.find(text); found != table.end()) {
    for (const auto& name : found->second) contacts.push_back(std::make_unique<FakeContact>(name));
  }
  return contacts;
}

}  // namespace msgbridge::testing
