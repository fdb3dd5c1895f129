#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include "store/iso_time.h"

namespace msgbridge::testing {

Texts openedAt(const std::filesystem::path& file) {
  Texts::Opened opened = Texts::openAt(file);
  EXPECT_EQ(opened.access, Access::ready);
  return std::move(*opened.texts);
}

namespace {

// The file, once its folder is there for the connection to make it in.
std::filesystem::path withFolder(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  return file;
}

}  // namespace

StoreFixture::StoreFixture(const std::filesystem::path& file, std::string_view schema)
    : file_(withFolder(file)), db_(file_) {
  // What a test writes need not outlive a crash of the machine: the writes
  // do not wait for the disk, which was most of the time a store took to make.
  exec("PRAGMA synchronous = OFF");
  if (!schema.empty()) exec(schema);
}

StoreFixture StoreFixture::inHome(const std::filesystem::path& home, std::string_view schema) {
  return StoreFixture(home / "Library/Messages/chat.db", schema);
}

std::int64_t StoreFixture::addChat(const std::string& identifier, std::int64_t style,
                                   std::optional<std::string> guid) {
  static int made = 0;
  if (!guid) guid = "any;" + std::string(style == 45 ? "-" : "+") + ";" + identifier + "#" +
                    std::to_string(++made);
  db_.prepare("INSERT INTO chat (guid, style, chat_identifier) VALUES (:guid, :style, :identifier)")
      .bind(":guid", guid)
      .bind(":style", style)
      .bind(":identifier", identifier)
      .run();
  return db_.lastRowid();
}

std::int64_t StoreFixture::addMessage(std::int64_t chat, const MessageSpec& message) {
  const std::int64_t id = addUnjoined(message);
  link(chat, id, message.date);
  return id;
}

std::int64_t StoreFixture::addUnjoined(const MessageSpec& message) {
  static int made = 0;
  db_.prepare(
         "INSERT INTO message (guid, text, attributedBody, date, is_from_me, item_type,"
         " associated_message_type, cache_has_attachments, schedule_type) VALUES (:guid, :text,"
         " :body, :date, :fromMe, :itemType, :associatedType, :attachment, :scheduleType)")
      .bind(":guid", "message-" + std::to_string(++made))
      .bind(":text", message.text)
      .bind(":body", message.body)
      .bind(":date", message.date)
      .bind(":fromMe", message.fromMe)
      .bind(":itemType", message.itemType)
      .bind(":associatedType", message.associatedType)
      .bind(":attachment", message.attachment)
      .bind(":scheduleType", message.scheduleType)
      .run();
  return db_.lastRowid();
}

void StoreFixture::link(std::int64_t chat, std::int64_t message, std::int64_t date) {
  db_.prepare(
         "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
         " VALUES (:chat, :message, :date)")
      .bind(":chat", chat)
      .bind(":message", message)
      .bind(":date", date)
      .run();
}

std::int64_t StoreFixture::addAttachment(std::int64_t message, const AttachmentRow& file) {
  static int made = 0;
  db_.prepare(
         "INSERT INTO attachment (guid, filename, uti, mime_type, transfer_state, transfer_name,"
         " total_bytes, hide_attachment) VALUES (:guid, :filename, :uti, :mimeType,"
         " :transferState, :transferName, :totalBytes, :hideAttachment)")
      .bind(":guid", "attachment-" + std::to_string(++made))
      .bind(":filename", file.filename)
      .bind(":uti", file.uti)
      .bind(":mimeType", file.mimeType)
      .bind(":transferState", file.transferState)
      .bind(":transferName", file.transferName)
      .bind(":totalBytes", file.totalBytes)
      .bind(":hideAttachment", file.hideAttachment)
      .run();
  const std::int64_t id = db_.lastRowid();
  db_.prepare("INSERT INTO message_attachment_join (message_id, attachment_id) VALUES (:m, :a)")
      .bind(":m", message)
      .bind(":a", id)
      .run();
  db_.prepare("UPDATE message SET cache_has_attachments = 1 WHERE ROWID = :m")
      .bind(":m", message)
      .run();
  return id;
}

}  // namespace msgbridge::testing
