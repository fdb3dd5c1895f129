// The store: its layout, its handles and chats and its messages (with their
// attachments) in bulk, then its indexes, date trigger and statistics, then
// its newest messages one transaction each into the write-ahead log.

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "generator.h"
#include "messages_indexes.h"
#include "messages_layout.h"
#include "support/store_schema.h"

namespace msgbridge::bench {

using testing::Database;
using testing::Statement;

void Generator::writeStore() {
  const std::filesystem::path folder = o_.home / "Library" / "Messages";
  std::filesystem::create_directories(folder);
  store_ = folder / "chat.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::remove(store_.string() + suffix);
  }
  std::filesystem::remove_all(folder / "Attachments");
  std::filesystem::create_directory(folder / "Attachments");

  Database db(store_);
  // The bulk load needs no journal: a failed run is simply run again.
  db.exec(
      "PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
      "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY;");
  db.exec(tables);
  db.exec(attachmentTrigger);

  auto started = Clock::now();
  db.exec("BEGIN");
  db.exec(
      "INSERT INTO _SqliteDatabaseProperties VALUES ('counter_last_all_messages', '0'),"
      "('_ClientVersion', '17000'), ('_UniqueIdentifier', '" +
      guidFor(8, 0, key_) + "')");
  writeChats(db);
  const std::size_t bulk = planned_.size() - static_cast<std::size_t>(o_.walMessages);
  writeMessages(db, 0, bulk, false);
  db.exec("COMMIT");
  phase("rows (one transaction)", started);

  started = Clock::now();
  db.exec(indexes);
  db.exec(testing::joinDateTrigger);
  phase("indexes", started);

  // A store Messages has used carries sqlite_stat1, which the planner
  // weighs its indexes by; taken before the newest messages, as Messages'
  // own statistics always lag behind its store.
  started = Clock::now();
  db.exec("ANALYZE");
  phase("ANALYZE", started);

  // The store as Messages leaves it: in WAL mode, its newest messages still
  // in the log, one transaction each, as they arrived.
  started = Clock::now();
  db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0;");
  writeMessages(db, bulk, planned_.size(), true);
  db.keepWalOnClose();
  phase("newest messages (WAL)", started);
}

// The handles of the chats' people, then the chats and who is in each.
void Generator::writeChats(Database& db) {
  Statement handle = db.prepare(
      "INSERT INTO handle (id, country, service, uncanonicalized_id, person_centric_id)"
      " VALUES (:id, :country, :service, :uncanonicalized, :personCentric)");
  std::int64_t handles = 0;
  auto addHandle = [&](Person& p, bool sms) {
    std::int64_t& slot = sms ? p.smsHandle : p.imessageHandle;
    if (slot != 0) return;
    handle.bind(":id", p.id)
        .bind(":country", p.kind == Kind::intlPhone ? "gb" : "us")
        .bind(":service", sms ? "SMS" : "iMessage")
        .bind(":uncanonicalized", p.kind == Kind::usNational ? std::optional(p.id) : std::nullopt)
        .bind(":personCentric",
              guidFor(4, people_.size() * 2 + static_cast<std::size_t>(handles), key_))
        .run();
    slot = ++handles;
  };
  for (Chat& chat : chats_) {
    for (std::size_t person : chat.people) addHandle(people_[person], chat.sms);
  }

  // Chats come in the order they began, as their ROWIDs do in a real store.
  std::vector<std::size_t> order(chats_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return chats_[a].start < chats_[b].start; });
  Statement chat = db.prepare(
      "INSERT INTO chat (ROWID, guid, style, state, account_id, chat_identifier, service_name,"
      " room_name, account_login, last_addressed_handle, display_name, group_id,"
      " successful_query, ck_sync_state, last_read_message_timestamp)"
      " VALUES (:rowid, :guid, :style, 3, :account, :identifier, :service, :room,"
      " 'E:me@icloud.com', 'me@icloud.com', :name, :group, 1, 1, :lastRead)");
  Statement member =
      db.prepare("INSERT INTO chat_handle_join (chat_id, handle_id) VALUES (:chat, :handle)");
  std::int64_t rowid = 0;
  for (std::size_t index : order) {
    Chat& c = chats_[index];
    c.rowid = ++rowid;
    const std::string service = c.sms ? "SMS" : "iMessage";
    const bool group = c.style == groupStyle;
    c.guid = service + (group ? ";+;" : ";-;") + c.identifier;
    // Two people in five send read receipts; a hash of the chat decides,
    // leaving the stream of draws as it was.
    const Kind kind = people_[c.people[0]].kind;
    c.readReceipts =
        !group && !c.sms && kind != Kind::business && kind != Kind::shortCode &&
        scramble(key_ ^ (0x5245434549505453ULL + static_cast<std::uint64_t>(c.rowid))) % 5 < 2;
    chat.bind(":rowid", c.rowid)
        .bind(":guid", c.guid)
        .bind(":style", c.style)
        .bind(":account", guidFor(9, 1, key_))
        .bind(":identifier", c.identifier)
        .bind(":service", service)
        .bind(":room", group ? std::optional(c.identifier) : std::nullopt)
        .bind(":name", c.displayName.empty() ? std::nullopt : std::optional(c.displayName))
        .bind(":group", guidFor(5, static_cast<std::uint64_t>(c.rowid), key_))
        .bind(":lastRead", c.end)
        .run();
    for (std::size_t person : c.people) {
      const Person& p = people_[person];
      member.bind(":chat", c.rowid).bind(":handle", c.sms ? p.smsHandle : p.imessageHandle).run();
    }
  }
}

}  // namespace msgbridge::bench
