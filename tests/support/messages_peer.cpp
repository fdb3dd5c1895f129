#include "support/messages_peer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "support/store_fixture.h"

namespace msgbridge::testing {
namespace {

using nlohmann::json;

void recordOutgoing(const std::filesystem::path& store, const std::string& guid,
                    const std::string& text) {
  const std::int64_t now = storeTimeNow();
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  bool done = sqlite3_open(store.c_str(), &db) == SQLITE_OK;
  sqlite3_busy_timeout(db, 10000);
  done = done && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  done = done && sqlite3_prepare_v2(db,
                                    "INSERT INTO message (guid, text, date, is_from_me)"
                                    " VALUES ('sent-' || random(), ?1, ?2, 1)",
                                    -1, &insert, nullptr) == SQLITE_OK;
  if (done) {
    sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, now);
    done = sqlite3_step(insert) == SQLITE_DONE;
  }
  sqlite3_finalize(insert);
  insert = nullptr;
  done = done && sqlite3_prepare_v2(db,
                                    "INSERT INTO chat_message_join (chat_id, message_id,"
                                    " message_date) SELECT ROWID, last_insert_rowid(), ?2"
                                    " FROM chat WHERE guid = ?1",
                                    -1, &insert, nullptr) == SQLITE_OK;
  if (done) {
    sqlite3_bind_text(insert, 1, guid.c_str(), static_cast<int>(guid.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, now);
    done = sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(db) == 1;
  }
  sqlite3_finalize(insert);
  done = done && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!done) ADD_FAILURE() << "the peer could not record the send: " << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

MessagesPeer::MessagesPeer(const std::filesystem::path& home, OnSend onSend, std::string answer)
    : store_(home / "Library/Messages/chat.db"),
      onSend_(onSend),
      answer_(std::move(answer)),
      peer_(home, [this](const json& request) -> std::optional<std::string> {
        if (request.is_object() && request.value("op", "") == "permission") {
          return R"({"status":0})";
        }
        if (auto sent = sendOf(request); sent && onSend_ == OnSend::recordOutgoing) {
          recordOutgoing(store_, sent->first, sent->second);
        }
        return answer_;
      }) {}

std::vector<std::pair<std::string, std::string>> MessagesPeer::sends() const {
  return sendsTo(peer_);
}

std::vector<std::pair<std::string, std::string>> sendsTo(const TestPeer& peer) {
  std::vector<std::pair<std::string, std::string>> all;
  for (const json& request : peer.requests()) {
    if (auto sent = sendOf(request)) all.push_back(*sent);
  }
  return all;
}

std::optional<std::pair<std::string, std::string>> sendOf(const nlohmann::json& request) {
  try {
    if (request.at("op") != "event") return std::nullopt;
    const nlohmann::json& list = request.at("event").at("parameters").at(1).at("value");
    return std::pair{list.at(0).get<std::string>(), list.at(1).get<std::string>()};
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace msgbridge::testing
