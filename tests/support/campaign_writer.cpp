#include "support/campaign_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "store/iso_time.h"

namespace msgbridge::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
constexpr std::int64_t second = 1000000000;  // store time

std::string sql(std::int64_t value) { return std::to_string(value); }

// Whether a TRUNCATE checkpoint copied every frame and emptied the WAL.
bool truncated(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement, nullptr) !=
      SQLITE_OK) {
    throw DatabaseError(std::string("cannot checkpoint: ") + sqlite3_errmsg(db));
  }
  const bool whole = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 0;
  sqlite3_finalize(statement);
  return whole;
}

// One row of a query, its columns joined by "|", NULL as "-".
std::string rowText(Statement& row) {
  std::string text;
  for (int k = 0; k < row.columns(); ++k) {
    if (k > 0) text += "|";
    text += row.type(k) == SQLITE_NULL ? "-" : row.bytes(k);
  }
  return text;
}

}  // namespace

void CampaignLog::add(const std::string& what) {
  const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - start_).count();
  const std::lock_guard<std::mutex> hold(mutex_);
  entries_.push_back(std::to_string(ms) + " ms: " + what);
}

std::vector<std::string> CampaignLog::entries() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  return entries_;
}

CampaignWriter::CampaignWriter(const std::filesystem::path& store, std::uint64_t seed,
                               CampaignLog& log)
    : file_(store), log_(log), random_(seed) {
  store_.emplace(file_);
  store_->exec("PRAGMA journal_mode = WAL");
  for (int k = 0; k < 6; ++k) newChat(true);
  for (int k = 0; k < 2; ++k) newChat(false);
  // History the watch must never give: whole messages and a tapback.
  for (int k = 0; k < 30; ++k)
    add(chatOf(k % 5 != 0), k % 10 == 9 ? Written::tapback : Written::ordinary);
  for (auto& [id, message] : messages_) message.beforeWatch = true;
}

CampaignWriter::~CampaignWriter() {
  if (thread_.joinable()) thread_.join();
  releaseLock();
}

void CampaignWriter::start(milliseconds length) {
  thread_ = std::thread([this, length] {
    try {
      write(length);
    } catch (const std::exception& error) {
      const std::lock_guard<std::mutex> hold(failureMutex_);
      failure_ += std::string("writer: ") + error.what() + "\n";
    }
    done_ = true;
  });
}

void CampaignWriter::finish() {
  if (thread_.joinable()) thread_.join();
  releaseLock();
}

std::string CampaignWriter::faultCounts() const {
  static const char* const names[] = {"checkpoints", "WALs recreated", "copies", "locks"};
  std::string text;
  for (const auto& [fault, count] : faults_) {
    text += std::string(text.empty() ? "" : ", ") + names[static_cast<int>(fault)] + " " +
            std::to_string(count);
  }
  return text;
}

void CampaignWriter::write(milliseconds length) {
  // Each fault one to three times in the first three fifths of the writing,
  // then once more late in it: the copy first there, since a watch opens a
  // store replaced anew, which would hide what another fault left it with.
  std::vector<std::pair<milliseconds, Fault>> plan;
  const std::int64_t ms = length.count();
  std::uniform_int_distribution<std::int64_t> anytime(ms / 20, ms * 60 / 100);
  std::uniform_int_distribution<std::int64_t> lateCopy(ms * 62 / 100, ms * 65 / 100);
  std::uniform_int_distribution<std::int64_t> late(ms * 66 / 100, ms * 85 / 100);
  for (Fault kind : {Fault::checkpoint, Fault::recreateWal, Fault::copyStore, Fault::holdLock}) {
    plan.emplace_back(milliseconds(kind == Fault::copyStore ? lateCopy(random_) : late(random_)),
                      kind);
    const int more = 1 + static_cast<int>(random_() % 3);
    for (int k = 0; k < more; ++k) plan.emplace_back(milliseconds(anytime(random_)), kind);
  }
  std::sort(plan.begin(), plan.end());
  const auto started = Clock::now();
  auto next = plan.begin();
  std::uniform_int_distribution<int> pause(20, 400);
  while (Clock::now() < started + length) {
    burst();
    for (; next != plan.end() && Clock::now() >= started + next->first; ++next) {
      fault(next->second);
    }
    idle(milliseconds(pause(random_)));
  }
  // The rest of every message's pieces, and the scheduled ones sent once due.
  releaseLock();
  landDue(true);
  checkpointWhole();
  store_.reset();
  log_.add("writer done: " + std::to_string(messages_.size()) + " rows; " + faultCounts());
}

void CampaignWriter::burst() {
  const int count = 1 + static_cast<int>(random_() % 8);
  for (int k = 0; k < count; ++k) {
    landDue(false);
    one();
    if (random_() % 2 == 0) std::this_thread::sleep_for(milliseconds(random_() % 5));
  }
}

void CampaignWriter::idle(milliseconds time) {
  const auto until = Clock::now() + time;
  while (Clock::now() < until) {
    landDue(false);
    std::this_thread::sleep_for(std::min<Clock::duration>(milliseconds(5), until - Clock::now()));
  }
}

void CampaignWriter::one() {
  const int roll = static_cast<int>(random_() % 100);
  if (roll < 4) {
    newChat(random_() % 4 != 0);
    return;
  }
  // Four in five in one-to-one conversations.
  const std::int64_t chat = chatOf(random_() % 5 != 0);
  if (roll < 44)
    add(chat, Written::ordinary);
  else if (roll < 58)
    add(chat, Written::lateJoin);
  else if (roll < 70)
    add(chat, Written::photo);
  else if (roll < 78)
    add(chat, Written::scheduled);
  else if (roll < 86)
    add(chat, Written::oldSync);
  else
    add(chat, Written::tapback);
}

std::int64_t CampaignWriter::newChat(bool oneToOne) {
  char identifier[32];
  std::snprintf(identifier, sizeof identifier, oneToOne ? "+1555300%04zu" : "chat%06zu",
                chats_.size());
  const std::int64_t id = store_->addChat(identifier, oneToOne ? 45 : 43);
  chats_[id] = {identifier, oneToOne ? 45 : 43};
  log_.add("chat " + sql(id) + " " + identifier);
  return id;
}

std::int64_t CampaignWriter::chatOf(bool oneToOne) {
  std::vector<std::int64_t> some;
  for (const auto& [id, chat] : chats_) {
    if ((chat.style == 45) == oneToOne) some.push_back(id);
  }
  return some[random_() % some.size()];
}

std::int64_t CampaignWriter::add(std::int64_t chat, Written kind) {
  const std::int64_t now = storeNow();
  WrittenMessage m{.kind = kind, .chat = chat, .fromMe = random_() % 2 == 0};
  MessageSpec written{.date = now};
  if (kind == Written::tapback) {
    // On an earlier message of the chat that the person can see.
    std::vector<std::int64_t> seen;
    for (const auto& [id, earlier] : messages_) {
      if (earlier.chat == chat && earlier.joined && earlier.kind != Written::tapback &&
          (earlier.kind != Written::scheduled || earlier.sent)) {
        seen.push_back(id);
      }
    }
    if (seen.empty())
      kind = m.kind = Written::ordinary;
    else
      m.target = seen[random_() % seen.size()];
    written.associatedType = m.target ? 2000 : 0;
  }
  if (kind == Written::scheduled) {
    m.fromMe = true;
    written.date = now + second + static_cast<std::int64_t>(random_() % second);
    written.scheduleType = 2;
  }
  if (kind == Written::oldSync) {
    written.date =
        now - 365 * 86400 * second - static_cast<std::int64_t>(random_() % (30 * 86400)) * second;
  }
  // A photo: its cache flag set now or only with its file.
  if (kind == Written::photo) written.attachment = random_() % 2 == 0 ? 1 : 0;
  written.fromMe = m.fromMe ? 1 : 0;
  m.date = written.date;

  store_->exec("BEGIN IMMEDIATE");
  const std::int64_t id =
      kind == Written::lateJoin ? store_->addUnjoined(written) : store_->addMessage(chat, written);
  m.guid = "campaign-" + sql(id);
  m.text = kind == Written::photo ? "\uFFFC" : "m" + sql(id);
  if (m.target) m.text = "Loved \u201Cm" + sql(*m.target) + "\u201D";
  store_->exec("UPDATE message SET guid = '" + m.guid + "', text = '" + m.text + "'" +
               (m.target ? ", associated_message_guid = 'p:0/" + messages_[*m.target].guid + "'"
                         : std::string()) +
               " WHERE ROWID = " + sql(id));
  store_->exec("COMMIT");
  m.joined = kind != Written::lateJoin;
  if (kind != Written::lateJoin && kind != Written::photo) m.wholeAt = storeNow();
  const auto at = Clock::now();
  if (kind == Written::lateJoin) joins_.push_back({at + milliseconds(2 + random_() % 30), id});
  if (kind == Written::photo) attachments_.push_back({at + milliseconds(5 + random_() % 400), id});
  if (kind == Written::scheduled) {
    sends_.push_back({at + std::chrono::nanoseconds(written.date - now) + milliseconds(30), id});
  }
  messages_[id] = m;
  return id;
}

void CampaignWriter::landDue(bool all) {
  // With all, waits for the last of them.
  for (bool waiting = true; waiting;) {
    const auto now = Clock::now();
    auto take = [&](std::vector<Piece>& pieces, const std::function<void(std::int64_t)>& land) {
      std::erase_if(pieces, [&](const Piece& piece) {
        if (piece.due > now) return false;
        land(piece.message);
        return true;
      });
    };
    take(joins_, [&](std::int64_t id) {
      store_->link(messages_[id].chat, id, messages_[id].date);
      messages_[id].joined = true;
      messages_[id].wholeAt = storeNow();
    });
    take(attachments_, [&](std::int64_t id) {
      store_->exec("BEGIN IMMEDIATE");
      store_->addAttachment(id);
      store_->exec("COMMIT");
      messages_[id].attached = true;
      messages_[id].wholeAt = storeNow();
    });
    // Messages writes a scheduled message's row again as it sends it.
    take(sends_, [&](std::int64_t id) {
      store_->exec("UPDATE message SET is_sent = 1 WHERE ROWID = " + sql(id));
      messages_[id].sent = true;
      messages_[id].wholeAt = storeNow();
    });
    waiting = all && !(joins_.empty() && attachments_.empty() && sends_.empty());
    if (waiting) std::this_thread::sleep_for(milliseconds(5));
  }
}

void CampaignWriter::fault(Fault kind) {
  ++faults_[kind];
  const auto wal = file_.string() + "-wal", shm = file_.string() + "-shm";
  switch (kind) {
    case Fault::checkpoint:
      log_.add("writer: checkpoint (TRUNCATE)");
      store_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
      return;
    case Fault::recreateWal:
      log_.add("writer: WAL and index deleted and made anew");
      releaseLock();
      checkpointWhole();
      store_.reset();
      std::filesystem::remove(wal);
      std::filesystem::remove(shm);
      store_.emplace(file_, "");
      return;
    case Fault::copyStore: {
      log_.add("writer: store replaced by a copy of itself");
      releaseLock();
      checkpointWhole();
      store_.reset();
      const auto copy = file_.string() + ".copy";
      std::filesystem::copy_file(file_, copy);
      std::filesystem::rename(copy, file_);
      store_.emplace(file_, "");
      return;
    }
    case Fault::holdLock: {
      releaseLock();
      const milliseconds held(1000 + random_() % 2000);
      log_.add("writer: write lock held " + sql(held.count()) + " ms");
      holder_ = std::thread([this, held] {
        try {
          Database other(file_);
          other.exec("BEGIN IMMEDIATE");
          std::this_thread::sleep_for(held);
          other.exec("COMMIT");
        } catch (const std::exception& error) {
          const std::lock_guard<std::mutex> hold(failureMutex_);
          failure_ += std::string("lock holder: ") + error.what() + "\n";
        }
      });
      return;
    }
  }
}

void CampaignWriter::checkpointWhole() {
  // Every frame copied and the WAL emptied, or files removed after would
  // lose commits: a reader in the middle of a look can hold it off a moment.
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
    if (truncated(store_->db())) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  throw DatabaseError("the WAL could not be checkpointed whole in 5 s");
}

void CampaignWriter::releaseLock() {
  if (holder_.joinable()) holder_.join();
}

std::vector<std::string> CampaignWriter::rowsOf(const std::filesystem::path& store) {
  Database db(store, Open::readOnly);
  std::vector<std::string> rows;
  for (const char* query :
       {"SELECT 'chat', ROWID, style, chat_identifier FROM chat ORDER BY ROWID",
        "SELECT 'message', m.ROWID, m.guid, m.text, m.date, m.is_from_me, m.schedule_type,"
        " m.is_sent, m.associated_message_type, m.associated_message_guid,"
        " (SELECT group_concat(chat_id) FROM chat_message_join WHERE message_id = m.ROWID),"
        " (SELECT count(*) FROM message_attachment_join WHERE message_id = m.ROWID)"
        " FROM message m ORDER BY m.ROWID",
        "SELECT 'files', count(*) FROM attachment", "PRAGMA integrity_check"}) {
    Statement statement = db.prepare(query);
    while (statement.next()) rows.push_back(rowText(statement));
  }
  return rows;
}

std::vector<std::string> CampaignWriter::expectedRows() const {
  std::vector<std::string> rows;
  for (const auto& [id, chat] : chats_) {
    rows.push_back("chat|" + sql(id) + "|" + sql(chat.style) + "|" + chat.identifier);
  }
  std::int64_t files = 0;
  for (const auto& [id, m] : messages_) {
    files += m.attached ? 1 : 0;
    rows.push_back("message|" + sql(id) + "|" + m.guid + "|" + m.text + "|" + sql(m.date) + "|" +
                   (m.fromMe ? "1" : "0") + "|" + (m.kind == Written::scheduled ? "2" : "0") + "|" +
                   (m.sent ? "1" : "0") + "|" + (m.target ? "2000" : "0") + "|" +
                   (m.target ? "p:0/" + messages_.at(*m.target).guid : "-") + "|" +
                   (m.joined ? sql(m.chat) : "-") + "|" + (m.attached ? "1" : "0"));
  }
  rows.push_back("files|" + sql(files));
  rows.push_back("ok");
  return rows;
}

}  // namespace msgbridge::testing
