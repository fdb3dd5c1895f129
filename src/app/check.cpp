#include "app/check.h"

#include "app/reply.h"
#include "platform/automation.h"
#include "sending/four_char_code.h"

namespace msgbridge {
namespace {

constexpr std::string_view messagesBundle = "com.apple.MobileSMS";

}  // namespace

std::string_view accessName(Access access) {
  switch (access) {
    case Access::ready:
      return "ready";
    case Access::needsAccess:
      return "needs_access";
    case Access::noMessages:
      return "no_messages";
    case Access::unknownFormat:
      break;
  }
  return "unknown_format";
}

std::string_view sendingName(std::int32_t status) {
  switch (status) {
    case 0:
      return "ready";
    case -1744:
      return "ask";
    case -1743:
      return "off";
    default:
      return "unknown";
  }
}

std::string_view sendingState() {
  // Any event of any class: may Messages be sent anything at all?
  constexpr std::uint32_t anything = fourCharCode("****");
  return sendingName(platform::automationPermission(messagesBundle, anything, anything));
}

void checkJob() {
  // The store is opened before the permission is probed; its outcome is an
  // answer here, never a failure.
  Texts::Opened store = Texts::open();
  Reply reply = {{"access", accessName(store.access)}, {"sending", sendingState()}};
  answer(reply);
}

}  // namespace msgbridge
