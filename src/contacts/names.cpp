#include "contacts/names.h"

#include <memory>
#include <semaphore>

namespace msgbridge {

namespace authorization = platform::contactsAuthorization;

Names::Names(Asking ask, platform::ContactsService& contacts, std::chrono::milliseconds wait)
    : contacts_(contacts) {
  int status = contacts_.authorizationStatus();
  if (status == authorization::notDetermined && ask == Asking::ifUndecided) {
    // The completion may run on another thread after the wait has given up,
    // even after this object is gone, so it shares the semaphore's ownership
    // and touches nothing else.
    auto answered = std::make_shared<std::binary_semaphore>(0);
    // A temporary connection, gone once the request is made; the one kept
    // is made afresh when access is authorised.
    contacts_.connect()->requestAccess([answered] { answered->release(); });
    // Timing out is no failure: the status read below decides either way.
    (void)answered->try_acquire_for(wait);
    status = contacts_.authorizationStatus();
  }
  if (status == authorization::authorized) store_ = contacts_.connect();
}

std::optional<std::string> Names::name(const std::string& handle) const {
  if (!store_) return std::nullopt;
  std::optional<platform::Contacts> found = handle.find('@') != std::string::npos
                                                ? store_->matchingEmailAddress(handle)
                                                : store_->matchingPhoneNumber(handle);
  if (!found || found->empty()) return std::nullopt;
  // Only the first contact counts, even when its name cannot be formatted.
  std::optional<std::string> full = contacts_.fullName(*found->front());
  if (!full || full->empty()) return std::nullopt;
  return full;
}

}  // namespace msgbridge
