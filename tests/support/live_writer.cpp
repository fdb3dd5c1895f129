#include "support/live_writer.h"

#include <chrono>
#include <cstdio>

#include "support/store_fixture.h"

namespace msgbridge::testing {
namespace {

std::string message(std::int64_t id, std::int64_t chat, std::int64_t fromMe) {
  const std::string date = std::to_string(LiveWriter::dateOf(id));
  // The user's messages as Messages records them once sent.
  return "INSERT INTO message (ROWID, guid, text, date, is_from_me, is_sent) VALUES (" +
         std::to_string(id) + ", 'live-" + std::to_string(id) + "', '" + LiveWriter::textOf(id) +
         "', " + date + ", " + std::to_string(fromMe) + ", " + std::to_string(fromMe) + ");" +
         "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (" +
         std::to_string(chat) + ", " + std::to_string(id) + ", " + date + ");";
}

std::string chat(std::int64_t id, std::string_view handle) {
  return "INSERT INTO chat (ROWID, guid, style, chat_identifier) VALUES (" + std::to_string(id) +
         ", '" + LiveWriter::guidOf(handle) + "', 45, '" + std::string(handle) + "');";
}

// The start of the dates: a day ago, in nanoseconds since 2001.
std::int64_t firstDate() {
  static const std::int64_t first = storeNow() - 86400 * std::int64_t{1000000000};
  return first;
}

}  // namespace

std::string LiveWriter::person(std::int64_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "+1555200%04lld", static_cast<long long>(index));
  return text;
}

std::int64_t LiveWriter::dateOf(std::int64_t message) {
  return firstDate() + message * std::int64_t{1000000000};
}

LiveWriter::LiveWriter(const std::filesystem::path& store) : db_(store) {
  thread_ = std::thread([this] { write(); });
}

LiveWriter::~LiveWriter() {
  stopping_ = true;
  thread_.join();
}

void LiveWriter::write() {
  for (std::int64_t t = 1; !stopping_; ++t) {
    std::string sql = "BEGIN IMMEDIATE;" + message(2 * t - 1, 1, t % 2);
    const std::int64_t index = (t + 3) / 4;
    if (t % 4 == 1) sql += chat(1 + index, person(index));
    sql += message(2 * t, 1 + index, 1);
    begun_ = t;
    try {
      db_->exec(sql);
      db_->exec("COMMIT");
    } catch (const DatabaseError&) {
      healthy_ = false;
      db_.reset();
      return;
    }
    committed_ = t;
    // A pace like a busy conversation's, that still lets many commits
    // fall inside each run of the tool.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace msgbridge::testing
