#include "support/messages_peer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "support/store_fixture.h"

namespace msgbridge::testing {
namespace {

using nlohmann::json;

// The chat the message goes to: `chatSql` gives its ROWID from parameter 1.
void recordOutgoing(const std::filesystem::path& store, std::string_view chatSql,
                    const std::string& chat, const std::string& text) {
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
  const std::string join = "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
                           " SELECT ROWID, last_insert_rowid(), ?2 FROM chat WHERE ROWID = (" +
                           std::string(chatSql) + ")";
  done = done && sqlite3_prepare_v2(db, join.c_str(), -1, &insert, nullptr) == SQLITE_OK;
  if (done) {
    sqlite3_bind_text(insert, 1, chat.c_str(), static_cast<int>(chat.size()), SQLITE_TRANSIENT);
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
        auto call = handlerCallOf(request);
        if (call && onSend_ == OnSend::recordOutgoing) {
          if (auto sent = sendOf(request)) {
            recordOutgoing(store_, "SELECT ROWID FROM chat WHERE guid = ?1", sent->first,
                           sent->second);
          } else if (call->handler == "sendtoparticipant" && call->parameters.size() == 3) {
            recordOutgoing(store_,
                           "SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = ?1"
                           " ORDER BY ROWID DESC LIMIT 1",
                           call->parameters[0], call->parameters[2]);
          }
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

std::optional<HandlerCall> handlerCallOf(const nlohmann::json& request) {
  try {
    if (request.at("op") != "event") return std::nullopt;
    const nlohmann::json& parameters = request.at("event").at("parameters");
    return HandlerCall{parameters.at(0).at("value").get<std::string>(),
                       parameters.at(1).at("value").get<std::vector<std::string>>()};
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::pair<std::string, std::string>> sendOf(const nlohmann::json& request) {
  std::optional<HandlerCall> call = handlerCallOf(request);
  if (!call || call->handler != "sendtext" || call->parameters.size() != 2) return std::nullopt;
  return std::pair{call->parameters[0], call->parameters[1]};
}

}  // namespace msgbridge::testing
