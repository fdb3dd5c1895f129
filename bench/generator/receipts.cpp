// Where each message stands, as Messages records it. The user's own are
// sent, and delivered with the time the recipient's device acknowledged
// them, but for a few that failed (error set, neither sent nor delivered),
// SMS, which reports no delivery time, and some sent from the user's other
// devices, whose delivery never or only in part reaches this Mac. Where the person of
// a one-to-one iMessage chat sends read receipts, the user's latest message
// is marked read when the person next writes, as Messages records a read
// receipt: only the latest of the messages read gets the time. The
// person's messages are delivered, and read by the user within the hour.

#include <algorithm>

#include "generator.h"

namespace msgbridge::bench {

void Generator::addReceipts(Chat& chat, DrawnMessage& drawn, std::int64_t when, bool seconds) {
  MessageRow& m = drawn.row;
  auto stamp = [&](std::int64_t ns) { return seconds ? ns / nanos : ns; };
  const bool message = m.itemType == 0 && m.associatedMessageType == 0;
  if (m.isFromMe == 0) {
    m.isDelivered = 1;
    m.dateRead = stamp(when + static_cast<std::int64_t>(random_.below(3600)) * nanos);
    if (message && chat.unread != 0) {
      // Read at some moment of the five minutes before the answer, after
      // it was sent.
      const std::int64_t gap = when - chat.unreadDate;
      const std::int64_t before = static_cast<std::int64_t>(
          random_.below(static_cast<std::uint64_t>(std::clamp<std::int64_t>(gap, 1, 300 * nanos))));
      const std::int64_t at = std::max(chat.unreadDate + 1, when - before);
      drawn.readEarlier = chat.unread;
      drawn.readAt = chat.unread <= secondsRows_ ? at / nanos : at;
      chat.unread = 0;
    }
    return;
  }
  if (m.itemType != 0) {  // a change the user made: nothing to deliver
    m.isSent = 1;
    return;
  }
  if (random_.chance(0.004)) {  // not delivered
    m.error = 4;
    m.isSent = 0;
    m.isDelivered = 0;
    return;
  }
  m.isSent = 1;
  m.isDelivered = 1;
  // Of the iMessages sent from the user's other devices (6%), half are
  // marked delivered without a time and half never marked delivered here.
  const double delivery = chat.sms ? 1.0 : random_.unit();
  if (delivery < 0.03) {
    m.isDelivered = 0;
  } else if (delivery >= 0.06 && !chat.sms) {
    m.dateDelivered = stamp(when + random_.between(1, 8) * nanos);
  }
  if (message && chat.readReceipts) {
    chat.unread = m.rowid;
    chat.unreadDate = when;
  }
}

}  // namespace msgbridge::bench
