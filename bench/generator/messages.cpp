// The messages of the store, row by row in date order: mostly texts, some
// reactions, attachments and changes to a conversation, most texts kept
// only in their archived form, as Messages keeps them.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "generator.h"
#include "support/archive_builder.h"
#include "words.h"

namespace msgbridge::bench {

using testing::Database;

namespace {

const std::string me = "e:me@icloud.com";

constexpr std::array<std::string_view, 6> reactionVerbs{"Loved",      "Liked",      "Disliked",
                                                        "Laughed at", "Emphasized", "Questioned"};

}  // namespace

// Writes planned messages [from, to): each row, its join row and its
// attachments, which follow the message as the trigger that flags it needs.
void Generator::writeMessages(Database& db, std::size_t from, std::size_t to,
                              bool oneTransactionEach) {
  MessageInsert insert(db);
  testing::Statement join = db.prepare(
      "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
      " VALUES (:chat, :message, :date)");
  AttachmentInsert attachments = prepareAttachments(db);
  for (std::size_t index = from; index < to; ++index) {
    if (oneTransactionEach) db.exec("BEGIN");
    Chat& chat = chats_[planned_[index].second];
    const DrawnMessage message = messageRow(index, chat);
    const MessageRow& row = message.row;
    insert.run(row);
    join.bind(":chat", chat.rowid).bind(":message", row.rowid).bind(":date", row.date).run();
    std::rotate(chat.recent.rbegin(), chat.recent.rbegin() + 1, chat.recent.rend());
    chat.recent[0] = row.rowid;
    ++chat.written;
    writeAttachments(attachments, message, index);
    if (oneTransactionEach) db.exec("COMMIT");
  }
}

// The row of planned message `index`, in the chat, and how many files it
// carries.
DrawnMessage Generator::messageRow(std::size_t index, const Chat& chat) {
  const std::int64_t when = planned_[index].first;
  const bool seconds = static_cast<std::int64_t>(index) < secondsRows_;
  auto stamp = [&](std::int64_t ns) { return seconds ? ns / nanos : ns; };
  const bool group = chat.style == groupStyle;
  const Person& other = people_[chat.people[random_.below(chat.people.size())]];
  const bool person = other.kind != Kind::business && other.kind != Kind::shortCode;
  const bool fromMe = random_.chance(person ? 0.45 : 0.1);
  const std::int64_t previous = chat.recent[0];

  DrawnMessage drawn;
  MessageRow& m = drawn.row;
  m.rowid = static_cast<std::int64_t>(index) + 1;
  m.guid = guidFor(1, static_cast<std::uint64_t>(m.rowid), key_);
  m.handleId = fromMe && group ? 0 : (chat.sms ? other.smsHandle : other.imessageHandle);
  m.service = chat.sms ? "SMS" : "iMessage";
  m.account = me;
  m.accountGuid = guidFor(9, 1, key_);
  m.date = stamp(when);

  std::string body;  // text of the message, as shown
  bool hasText = true;
  const double r = random_.unit();
  if (previous != 0 && r < 0.05) {  // a reaction to a recent message
    m.associatedMessageType =
        random_.chance(0.9) ? 2000 + random_.between(0, 5) : 3000 + random_.between(0, 5);
    std::int64_t target = chat.recent[random_.below(chat.recent.size())];
    if (target == 0) target = previous;
    m.associatedMessageGuid = "p:0/" + guidFor(1, static_cast<std::uint64_t>(target), key_);
    const auto verb = reactionVerbs[static_cast<std::size_t>(m.associatedMessageType % 1000)];
    body = std::string(verb) + " “" + text(1 + random_.below(6)) + "”";
  } else if (r < 0.065) {  // a change to the conversation, not a message
    m.itemType = group ? random_.between(1, 3) : 6;
    hasText = false;
  } else if (r < 0.128) {  // one to three files, sometimes with a caption
    const double files = random_.unit();
    drawn.files = files < 0.8 ? 1 : files < 0.94 ? 2 : 3;
    // Each file stands in the text as U+FFFC.
    for (int k = 0; k < drawn.files; ++k) body += "\xEF\xBF\xBC";
    if (random_.chance(0.2)) body += text(1 + random_.below(8));
  } else {
    const double size = random_.unit();
    const std::size_t words = size < 0.70    ? 1 + random_.below(8)
                              : size < 0.93  ? 9 + random_.below(22)
                              : size < 0.999 ? 30 + random_.below(120)
                                             : 900 + random_.below(2500);  // a few very long ones
    body = random_.chance(0.01) ? std::string(random_.pick(emoji)) : text(words);
  }
  const bool attachment = drawn.files != 0;
  const bool associated = m.associatedMessageType != 0;

  const std::int64_t readAfter = static_cast<std::int64_t>(random_.below(3600)) * nanos;
  m.dateRead =
      fromMe ? (random_.chance(0.6) ? stamp(when + readAfter) : 0) : stamp(when + readAfter);
  m.dateDelivered = fromMe ? stamp(when + nanos) : 0;
  m.isFromMe = fromMe ? 1 : 0;
  m.isRead = fromMe ? 0 : 1;
  m.isSent = fromMe ? 1 : 0;
  if (group) m.cacheRoomnames = chat.identifier;
  if (m.itemType == 1) m.otherHandle = people_[chat.people[0]].imessageHandle;
  if (m.itemType == 2) m.groupTitle = text(2);
  m.groupActionType = m.itemType == 3 ? 1 : 0;
  m.associatedMessageRangeLength = associated ? static_cast<std::int64_t>(random_.below(40)) : 0;
  if (hasText) {
    if (!attachment && !associated && random_.chance(0.02)) {  // a link with its preview
      const std::string page = hex(random_.next(), 12);        // the last part first: see Random
      body = "https://www.example.com/" + mailPart(text(1)) + "/" + page;
      m.balloonBundleId = "com.apple.messages.URLBalloonProvider";
      m.payloadData = randomBytes(200 + random_.below(1800));
      drawn.files = 1;  // the preview, a file of its own
    }
    // About 60% of texts live only in the archive; old rows have no archive.
    const bool onlyArchived = !seconds && random_.chance(0.6);
    const bool archived = onlyArchived || (!seconds && random_.chance(0.85));
    if (!onlyArchived) m.text = body;
    if (archived) {
      // An attachment's archive also names its (first) file transfer.
      const std::string transfer = guidFor(3, static_cast<std::uint64_t>(m.rowid), key_);
      m.attributedBody = testing::archivedText(
          body, testing::LengthForm::shortest, testing::ClassChain::immutable,
          attachment ? std::optional<std::string_view>(transfer) : std::nullopt);
    }
  }
  if (random_.chance(0.6)) m.ckRecordId = randomHex(4);
  m.destinationCallerId = me.substr(2);
  if (previous != 0 && random_.chance(0.5)) {
    m.replyToGuid = guidFor(1, static_cast<std::uint64_t>(previous), key_);
  }
  if (previous != 0 && m.itemType == 0 && !associated && random_.chance(0.01)) {
    const std::int64_t origin = chat.recent[random_.below(chat.recent.size())];
    m.threadOriginatorGuid =
        guidFor(1, static_cast<std::uint64_t>(origin != 0 ? origin : previous), key_);
    m.threadOriginatorPart = "0:0:" + std::to_string(random_.between(1, 60));
  }
  m.hasDdResults = random_.chance(0.05) ? 1 : 0;
  if (fromMe && random_.chance(0.003)) {
    m.expressiveSendStyleId = "com.apple.MobileSMS.expressivesend.impact";
  }
  if (!seconds && random_.chance(0.01)) {  // an edited message keeps its history
    m.messageSummaryInfo = randomBytes(60 + random_.below(200));
    m.dateEdited = stamp(when + 30 * nanos);
  }
  return drawn;
}

}  // namespace msgbridge::bench
