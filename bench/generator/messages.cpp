// The messages of the store, row by row in date order: mostly texts, some
// tapbacks, attachments and changes to a conversation, most texts kept
// only in their archived form, as Messages keeps them; some answer another
// inline, and every one follows the chat's previous row in a plain chain
// as Messages records it.

#include <algorithm>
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

}  // namespace

// Writes planned messages [from, to): each row, its join row and its
// attachments, which follow the message as the trigger that flags it needs,
// and the read receipt it brings for the user's message before it.
void Generator::writeMessages(Database& db, std::size_t from, std::size_t to,
                              bool oneTransactionEach) {
  MessageInsert insert(db);
  testing::Statement join = db.prepare(
      "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
      " VALUES (:chat, :message, :date)");
  testing::Statement read =
      db.prepare("UPDATE message SET date_read = :read WHERE ROWID = :message");
  AttachmentInsert attachments = prepareAttachments(db);
  for (std::size_t index = from; index < to; ++index) {
    if (oneTransactionEach) db.exec("BEGIN");
    Chat& chat = chats_[planned_[index].second];
    const DrawnMessage message = messageRow(index, chat);
    const MessageRow& row = message.row;
    insert.run(row);
    join.bind(":chat", chat.rowid).bind(":message", row.rowid).bind(":date", row.date).run();
    if (message.readEarlier != 0) {
      read.bind(":read", message.readAt).bind(":message", message.readEarlier).run();
    }
    chat.previous = row.rowid;
    ++chat.written;
    writeAttachments(attachments, message, index);
    if (oneTransactionEach) db.exec("COMMIT");
  }
}

// A message of the chat for a tapback or a reply to point at: mostly one of
// its latest eight, some older (uniformly over what came before them).
std::optional<Target> Generator::pickTarget(const Chat& chat) {
  const std::size_t n = chat.targets.size();
  if (n == 0) return std::nullopt;
  const std::size_t latest = std::min<std::size_t>(n, 8);
  if (n == latest || random_.chance(0.85)) return chat.targets[n - 1 - random_.below(latest)];
  return chat.targets[random_.below(n - latest)];
}

// The row of planned message `index`, in the chat, and how many files it
// carries.
DrawnMessage Generator::messageRow(std::size_t index, Chat& chat) {
  const std::int64_t when = planned_[index].first;
  const bool seconds = static_cast<std::int64_t>(index) < secondsRows_;
  auto stamp = [&](std::int64_t ns) { return seconds ? ns / nanos : ns; };
  const bool group = chat.style == groupStyle;
  Sender sender;
  sender.person = chat.people[random_.below(chat.people.size())];
  const Person& drawnOther = people_[sender.person];
  const bool person = drawnOther.kind != Kind::business && drawnOther.kind != Kind::shortCode;
  sender.fromMe = random_.chance(person ? 0.45 : 0.1);
  const std::int64_t previous = chat.previous;

  DrawnMessage drawn;
  MessageRow& m = drawn.row;
  m.rowid = static_cast<std::int64_t>(index) + 1;
  m.guid = guidFor(1, static_cast<std::uint64_t>(m.rowid), key_);
  m.service = chat.sms ? "SMS" : "iMessage";
  m.account = me;
  m.accountGuid = guidFor(9, 1, key_);
  m.date = stamp(when);

  std::string body;  // text of the message, as shown
  bool hasText = true;
  const double r = random_.unit();
  if (r < 0.05 && drawTapback(chat, when, seconds, sender, drawn, body)) {
    // A tapback: its row's text is the sentence Messages writes for it.
  } else if (r >= 0.05 && r < 0.065) {  // a change to the conversation, not a message
    m.itemType = group ? random_.between(1, 3) : 6;
    hasText = false;
  } else if (r >= 0.065 && r < 0.128) {  // one to three files, sometimes with a caption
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
  const Person& other = people_[sender.person];
  const bool fromMe = sender.fromMe;
  m.handleId = fromMe && group ? 0 : (chat.sms ? other.smsHandle : other.imessageHandle);
  const bool attachment = drawn.files != 0 && !drawn.sticker;
  const bool associated = m.associatedMessageType != 0;
  const bool ordinary = m.itemType == 0 && !associated;

  m.isFromMe = fromMe ? 1 : 0;
  m.isRead = fromMe ? 0 : 1;
  if (group) m.cacheRoomnames = chat.identifier;
  if (m.itemType == 1) m.otherHandle = people_[chat.people[0]].imessageHandle;
  if (m.itemType == 2) m.groupTitle = text(2);
  m.groupActionType = m.itemType == 3 ? 1 : 0;
  if (attachment) {
    // Its files come first, then its caption.
    m.partCount = drawn.files + (body.size() > 3 * static_cast<std::size_t>(drawn.files) ? 1 : 0);
  }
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
  // A plain chain to the row before: on nearly every incoming row, and on
  // fewer of the user's own since 2021.
  const double chained = !fromMe ? 0.99 : when < fewerChainsBegan ? 0.7 : 0.3;
  if (previous != 0 && random_.chance(chained)) {
    m.replyToGuid = guidFor(1, static_cast<std::uint64_t>(previous), key_);
  }
  Target self;
  self.rowid = m.rowid;
  self.parts = static_cast<std::int16_t>(std::max<std::int64_t>(m.partCount, 1));
  self.files = static_cast<std::int16_t>(attachment ? drawn.files : 0);
  self.balloon = m.balloonBundleId.has_value();
  self.length =
      utf16Length(std::string_view(body).substr(3 * static_cast<std::size_t>(self.files)));
  if (ordinary && when >= inlineRepliesBegan && random_.chance(0.015)) {
    if (const std::optional<Target> answered = pickTarget(chat)) {
      // An inline reply names the root of the thread and the root's part 0.
      self.root = answered->root != 0 ? answered->root : answered->rowid;
      self.rootLength = answered->root != 0   ? answered->rootLength
                        : answered->files > 0 ? 1
                                              : answered->length;
      m.threadOriginatorGuid = guidFor(1, static_cast<std::uint64_t>(self.root), key_);
      m.threadOriginatorPart = "0:0:" + std::to_string(self.rootLength);
    }
  }
  m.hasDdResults = random_.chance(0.05) ? 1 : 0;
  if (fromMe && random_.chance(0.003)) {
    m.expressiveSendStyleId = "com.apple.MobileSMS.expressivesend.impact";
  }
  // Rows written since the columns came carry Messages' 0; older ones none.
  if (!seconds) m.dateEdited = m.dateRetracted = 0;
  if (ordinary && !attachment && !m.balloonBundleId && !chat.sms && !seconds &&
      when >= editsBegan) {
    editOrUnsend(drawn, body, when);
  }
  addReceipts(chat, drawn, when, seconds);
  if (ordinary && m.isEmpty == 0) chat.targets.push_back(self);
  return drawn;
}

}  // namespace msgbridge::bench
