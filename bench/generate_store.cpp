// Writes a benchmark home: a Messages store shaped like a heavy user's, a
// contacts folder whose cards match many of its conversations, and a
// manifest naming the conversations the benchmarks ask for. Deterministic for
// a seed and a "now": the same options give the same bytes of content.

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_set>
#include <optional>
#include <vector>

#include "support/archive_builder.h"

namespace {

using msgbridge::testing::archivedText;
using msgbridge::testing::ClassChain;
using msgbridge::testing::LengthForm;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seconds from 1970-01-01 to 2001-01-01, the zero of the store's dates.
constexpr std::int64_t storeEpoch = 978307200;
// Both factors are 64-bit, so products such as 8 * 365 * day * nanos, about 2.5e17, are computed
// without overflowing an int.
constexpr std::int64_t nanos = 1000000000;
constexpr std::int64_t day = 86400;
constexpr std::int64_t groupStyle = 43;
constexpr std::int64_t oneToOneStyle = 45;

// Ends the process through std::exit, which runs no destructors of local objects. A store left
// half written this way is deleted by writeStore at the start of the next run.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "generate: %s\n", what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------------------
// Randomness of our own: std's distributions differ between standard
// libraries, and a seed must give the same store everywhere. For the same
// reason each draw is a statement of its own: the order in which a compiler
// evaluates a call's arguments or the operands of + is its own to choose.
// Where one value is drawn in parts, the last part is drawn first, the order
// the stores made so far were drawn in.

std::uint64_t scramble(std::uint64_t z) {  // a bijection on 64 bits
  // Each step can be undone: a value xored with its own right shift can be recovered, and
  // multiplying by an odd constant is invertible modulo 2^64. Distinct inputs therefore give
  // distinct outputs, which guidFor relies on.
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A counter stepped by an odd constant and passed through scramble. Every method takes exactly one
// value from next(), so the position in the stream depends only on how many calls were made.
// Adding, removing or reordering a single draw changes everything generated after it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return scramble(state_ += 0x9e3779b97f4a7c15ULL); }
  // Uniform in [0, n).
  std::uint64_t below(std::uint64_t n) {
    // Takes the high 64 bits of the 128-bit product, which scales the draw to the range without a
    // division. With n = 10, a draw of 2^63 gives 5. The result stays below n for any n above
    // zero.
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
  }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {  // inclusive
    // Needs lo <= hi. between(200, 999) asks below for 800 values and adds 200.
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them into [0, 1). The
  // result never reaches 1, so makeChats can take the logarithm of 1 - unit().
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// Gives exactly the asked number of digits, at most 16. The format pads short values with zeros
// but does not cut long ones, so the return statement keeps only the last digits: hex(0x12345, 4)
// yields "2345".
std::string hex(std::uint64_t value, int digits) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%0*" PRIX64, digits, value);
  return std::string(buffer + (std::strlen(buffer) - static_cast<std::size_t>(digits)));
}

// A GUID unique for (kind, index): the first half is a bijection of both.
std::string guidFor(std::uint64_t kind, std::uint64_t index, std::uint64_t key) {
  // The kind takes the low four bits, so it must stay below 16 and each use needs a number of its
  // own. Because the result depends only on the arguments, a row's GUID can be computed again from
  // its ROWID, which is how writeMessages refers to earlier messages without storing their GUIDs.
  std::uint64_t a = scramble((index << 4 | kind) ^ key);
  std::uint64_t b = scramble(a ^ 0x5851f42d4c957f2dULL);
  // The first three groups spell all 64 bits of a (8 + 4 + 4 digits), so they alone keep GUIDs
  // distinct. The last two groups spell b, which is derived from a.
  return hex(a >> 32, 8) + "-" + hex(a >> 16 & 0xFFFF, 4) + "-" + hex(a & 0xFFFF, 4) + "-" +
         hex(b >> 48, 4) + "-" + hex(b & 0xFFFFFFFFFFFFULL, 12);
}

// ---------------------------------------------------------------------------
// SQLite, each handle owned once.

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// Runs every statement in the string, so whole scripts such as the table definitions can be passed
// at once. The message SQLite allocates is copied before it is freed, and only the first 200
// characters of the SQL are reported.
void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string what = error ? error : "unknown error";
    sqlite3_free(error);
    fail("SQL failed: " + what + "\n  in: " + sql.substr(0, 200));
  }
}

// A prepared statement bound by position, run once per row.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* prepared = nullptr;
    // Compiles only the first statement of the text. The length is passed along, so the view need
    // not end in a zero byte.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) !=
        SQLITE_OK) {
      fail(std::string("prepare failed: ") + sqlite3_errmsg(db));
    }
    statement_.reset(prepared);
  }
  // Positions count from 1, matching ?1, ?2 and so on. Returning the statement lets calls be
  // chained; plain int arguments select this overload.
  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_.get(), index, value);
    return *this;
  }
  Statement& bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns. Callers pass
    // temporaries such as guidFor(...) or text(2), which are gone by the time run() executes the
    // statement.
    sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
    return *this;
  }
  Statement& bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindNull(int index) {
    sqlite3_bind_null(statement_.get(), index);
    return *this;
  }
  // Executes one row and prepares the statement for the next. Only SQLITE_DONE counts as success,
  // so this suits statements that return no rows.
  void run() {
    if (sqlite3_step(statement_.get()) != SQLITE_DONE) {
      fail(std::string("insert failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3_reset(statement_.get());
    // A reset alone keeps the old values. Clearing them makes each parameter that the next row
    // does not bind NULL, which writeMessages and the chat insert depend on for their optional
    // columns.
    sqlite3_clear_bindings(statement_.get());
  }

 private:
  // Borrowed, used for error messages. The connection must outlive the statement.
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// ---------------------------------------------------------------------------
// The store's layout, as Messages creates it (tables first; the indexes that
// are not part of a table's definition come after the bulk insert).

constexpr std::string_view tables = R"sql(
CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL,
  country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT,
  person_centric_id TEXT, UNIQUE (id, service));
CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL,
  style INTEGER, state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT,
  service_name TEXT, room_name TEXT, account_login TEXT, is_archived INTEGER DEFAULT 0,
  last_addressed_handle TEXT, display_name TEXT, group_id TEXT, is_filtered INTEGER DEFAULT 0,
  successful_query INTEGER, engram_id TEXT, server_change_token TEXT,
  ck_sync_state INTEGER DEFAULT 0, original_group_id TEXT,
  last_read_message_timestamp INTEGER DEFAULT 0, cloudkit_record_id TEXT,
  last_addressed_sim_id TEXT, is_blackholed INTEGER DEFAULT 0,
  syndication_date INTEGER DEFAULT 0, syndication_type INTEGER DEFAULT 0,
  is_recovered INTEGER DEFAULT 0, is_deleting_incoming_messages INTEGER DEFAULT 0);
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL,
  text TEXT, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0,
  subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0,
  type INTEGER DEFAULT 0, service TEXT, account TEXT, account_guid TEXT,
  error INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER,
  is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0,
  is_from_me INTEGER DEFAULT 0, is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0,
  is_auto_reply INTEGER DEFAULT 0, is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0,
  is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0,
  has_dd_results INTEGER DEFAULT 0, is_service_message INTEGER DEFAULT 0,
  is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT 0, is_archive INTEGER DEFAULT 0,
  cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT,
  was_data_detected INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0,
  is_audio_message INTEGER DEFAULT 0, is_played INTEGER DEFAULT 0, date_played INTEGER,
  item_type INTEGER DEFAULT 0, other_handle INTEGER DEFAULT 0, group_title TEXT,
  group_action_type INTEGER DEFAULT 0, share_status INTEGER DEFAULT 0,
  share_direction INTEGER DEFAULT 0, is_expirable INTEGER DEFAULT 0,
  expire_state INTEGER DEFAULT 0, message_action_type INTEGER DEFAULT 0,
  message_source INTEGER DEFAULT 0, associated_message_guid TEXT,
  associated_message_type INTEGER DEFAULT 0, balloon_bundle_id TEXT, payload_data BLOB,
  expressive_send_style_id TEXT, associated_message_range_location INTEGER DEFAULT 0,
  associated_message_range_length INTEGER DEFAULT 0, time_expressive_send_played INTEGER,
  message_summary_info BLOB, ck_sync_state INTEGER DEFAULT 0, ck_record_id TEXT DEFAULT NULL,
  ck_record_change_tag TEXT DEFAULT NULL, destination_caller_id TEXT DEFAULT NULL,
  is_corrupt INTEGER DEFAULT 0, reply_to_guid TEXT DEFAULT NULL, sort_id INTEGER,
  is_spam INTEGER DEFAULT 0, has_unseen_mention INTEGER DEFAULT 0,
  thread_originator_guid TEXT DEFAULT NULL, thread_originator_part TEXT DEFAULT NULL,
  syndication_ranges TEXT DEFAULT NULL, synced_syndication_ranges TEXT DEFAULT NULL,
  was_delivered_quietly INTEGER DEFAULT 0, did_notify_recipient INTEGER DEFAULT 0,
  date_retracted INTEGER DEFAULT 0, date_edited INTEGER DEFAULT 0,
  was_detonated INTEGER DEFAULT 0, part_count INTEGER, is_stewie INTEGER DEFAULT 0,
  is_kt_verified INTEGER DEFAULT 0, is_sos INTEGER DEFAULT 0, is_critical INTEGER DEFAULT 0,
  bia_reference_id TEXT DEFAULT NULL, fallback_hash TEXT DEFAULT NULL,
  schedule_type INTEGER DEFAULT 0, schedule_state INTEGER DEFAULT 0);
CREATE TABLE chat_handle_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
  handle_id INTEGER REFERENCES handle (ROWID) ON DELETE CASCADE, UNIQUE(chat_id, handle_id));
CREATE TABLE chat_message_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
  message_id INTEGER REFERENCES message (ROWID) ON DELETE CASCADE,
  message_date INTEGER DEFAULT 0, PRIMARY KEY (chat_id, message_id));
)sql";

// Run once the bulk rows are committed, so each index is built in one pass instead of being
// updated per row. The messages written to the log afterwards do update them, so their
// transactions contain index pages too. The trigger fires on updates of date only, not on the
// inserts made here.
constexpr std::string_view indexes = R"sql(
CREATE INDEX message_idx_is_read ON message(is_read, is_from_me, is_finished);
CREATE INDEX message_idx_failed ON message(is_finished, is_from_me, error);
CREATE INDEX message_idx_handle ON message(handle_id, date);
CREATE INDEX message_idx_handle_id ON message(handle_id);
CREATE INDEX message_idx_associated_message ON message(associated_message_guid);
CREATE INDEX message_idx_date ON message(date);
CREATE INDEX message_idx_expire_state ON message(expire_state);
CREATE INDEX message_idx_other_handle ON message(other_handle);
CREATE INDEX message_idx_was_downgraded ON message(was_downgraded);
CREATE INDEX message_idx_thread_originator_guid ON message(thread_originator_guid);
CREATE INDEX message_idx_schedule_state ON message(schedule_state);
CREATE INDEX message_idx_undelivered_one_to_one_imessage
  ON message(cache_roomnames, service, is_sent, is_delivered, was_downgraded, item_type)
  WHERE cache_roomnames IS NULL AND service IN ('iMessage', 'RCS') AND is_sent = 1
    AND is_delivered = 0 AND was_downgraded = 0 AND item_type = 0 AND schedule_type = 0;
CREATE INDEX chat_message_join_idx_message_id_only ON chat_message_join(message_id);
CREATE INDEX chat_message_join_idx_message_date_id_chat_id
  ON chat_message_join(chat_id, message_date, message_id);
CREATE INDEX chat_handle_join_idx_handle_id ON chat_handle_join(handle_id);
CREATE INDEX chat_idx_chat_identifier ON chat(chat_identifier);
CREATE INDEX chat_idx_chat_identifier_service_name ON chat(chat_identifier, service_name);
CREATE INDEX chat_idx_chat_room_name_service_name ON chat(room_name, service_name);
CREATE INDEX chat_idx_is_archived ON chat(is_archived);
CREATE INDEX chat_idx_group_id ON chat(group_id);
CREATE TRIGGER update_message_date_after_update_on_message AFTER UPDATE OF date ON message
BEGIN
  UPDATE chat_message_join SET message_date = NEW.date
  WHERE message_id = NEW.ROWID AND message_date != NEW.date;
END;
)sql";

// ---------------------------------------------------------------------------
// Words, names and emoji the texts and cards are made of.

constexpr std::array<std::string_view, 96> vocabulary{
    "ok",      "yes",     "no",       "maybe",    "see",     "you",     "later",   "tonight",
    "are",     "we",      "still",    "on",       "for",     "dinner",  "running", "late",
    "sorry",   "traffic", "is",       "awful",    "call",    "me",      "when",    "free",
    "love",    "it",      "thanks",   "so",       "much",    "the",     "kids",    "school",
    "pickup",  "at",      "three",    "can",      "grab",    "milk",    "and",     "bread",
    "meeting", "moved",   "to",       "tomorrow", "morning", "did",     "get",     "my",
    "email",   "photo",   "from",     "trip",     "happy",   "birthday", "haha",   "lol",
    "that's",  "amazing", "what",     "time",     "train",   "leaves",  "just",    "landed",
    "heading", "home",    "now",      "weekend",  "plans",   "coffee",  "first",   "then",
    "gym",     "weather", "looks",    "great",    "rain",    "again",   "movie",   "starts",
    "¿qué",    "tal?",    "mañana",   "gracias",  "schön",   "Grüße",   "café",    "naïve",
    "привет",  "как",     "дела",     "ありがとう", "今日",   "大丈夫",  "좋아요",  "👍"};

// Several entries are sequences of code points, such as joined families, flags and keycaps. They
// are picked and appended whole, so one entry may be many bytes and several UTF-16 units.
constexpr std::array<std::string_view, 24> emoji{
    "😀", "😂", "🥲", "😍", "🙏", "👍🏽", "👋🏻", "❤️", "🔥", "🎉", "✅", "🤔",
    "👨‍👩‍👧‍👦", "🏳️‍🌈", "🇩🇪", "🇯🇵", "🇺🇸", "1️⃣", "🧑🏾‍💻", "🫠", "🐶", "☕", "🍕", "🚗"};

constexpr std::array<std::string_view, 40> firstNames{
    "Anna",  "Ben",    "Chloé",  "David",  "Elena", "Farid",  "Grace", "Hiro",
    "Ingrid", "José",  "Kwame",  "Lucía",  "Mia",   "Noah",   "Olga",  "Priya",
    "Quinn", "Rafael", "Sofia",  "Tomás",  "Uma",   "Viktor", "Wei",   "Ximena",
    "Yara",  "Zoë",    "Søren",  "Łukasz", "Amara", "Björn",  "Chen",  "Dmitri",
    "Emma",  "Fatima", "Giulia", "Hannah", "Ivan",  "Jasmine", "Kenji", "Liam"};

constexpr std::array<std::string_view, 40> lastNames{
    "Smith",   "García",  "Müller", "Rossi",   "Nguyen",  "Kim",     "Johnson", "Silva",
    "Kowalski", "Dubois", "Tanaka", "Okafor",  "Hansen",  "Ivanova", "Patel",   "Brown",
    "López",   "Novak",   "Cohen",  "O'Brien", "Andersson", "Wang",  "Schmidt", "Costa",
    "Yilmaz",  "Mensah",  "Jensen", "Fischer", "Moreau",  "Sato",    "Khan",    "Taylor",
    "Martin",  "Lee",     "Bauer",  "Nowak",   "Ortiz",   "Haddad",  "Berg",    "Park"};

constexpr std::array<std::string_view, 8> mailDomains{
    "icloud.com", "gmail.com", "me.com", "outlook.com", "yahoo.com", "example.org",
    "mail.de", "web.de"};

// Letters of a name, lowercase ASCII, for an e-mail address.
std::string mailPart(std::string_view name) {
  // Bytes of non-ASCII letters are dropped, not transliterated: "Chloé" gives "chlo" and "O'Brien"
  // gives "obrien". A word without any ASCII letter gives "x", so that an address or link path
  // built from it is never empty.
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x80 && std::isalpha(c)) out += static_cast<char>(std::tolower(c));
  }
  return out.empty() ? "x" : out;
}

// ---------------------------------------------------------------------------
// The people, conversations and messages of the store.

enum class Kind { usPhone, usNational, intlPhone, email, business, shortCode };

// Someone who can take part in chats or own a contact card. A handle of 0 means no row exists yet
// for that service; writeStore fills in the ROWID when a chat first needs it.
struct Person {
  std::string id;  // as the store spells it
  Kind kind;
  std::string first, last;
  std::int64_t imessageHandle = 0, smsHandle = 0;
};

// One conversation, completed in stages: makeChats sets the members, count and dates, writeStore
// the guid and rowid, and writeMessages keeps recent up to date. The members are indexes into
// people_ and not pointers, because that vector grows. In recent the newest ROWID comes first and
// 0 marks an unused slot.
struct Chat {
  std::int64_t style = oneToOneStyle;
  bool sms = false;
  std::vector<std::size_t> people;  // one for a one-to-one chat
  std::string identifier, guid, displayName;
  std::int64_t count = 0;           // messages
  std::int64_t start = 0, end = 0;  // nanoseconds since 2001
  std::int64_t rowid = 0;
  // Filled while writing messages: the latest rows, for reactions and replies.
  std::array<std::int64_t, 4> recent{};
};

struct Options {
  fs::path home;
  std::int64_t messages = 50000;
  std::int64_t chats = 3000;
  std::int64_t contacts = 3000;
  std::int64_t walMessages = 50;
  std::uint64_t seed = 1;
  std::int64_t now = 0;  // Unix seconds
  bool quiet = false;
};

void usage(FILE* to) {
  std::fprintf(to,
               "usage: msgbridge_generate_store --home DIR [options]\n"
               "Writes DIR/Library/Messages/chat.db (WAL mode), DIR/.local/share/contacts/*.vcf\n"
               "and DIR/bench-manifest.txt; DIR's earlier store and cards are replaced.\n"
               "  --messages N      messages in the store (default 50000; up to 1000000 and more)\n"
               "  --chats N         conversations, 15%% of them groups (default 3000)\n"
               "  --contacts N      contact cards (default 3000)\n"
               "  --wal-messages N  newest messages left in the write-ahead log (default 50,\n"
               "                    about the 1000 pages at which SQLite checkpoints)\n"
               "  --seed N          the seed (default 1)\n"
               "  --now SECONDS     Unix time the store ends at (default: the current time)\n"
               "  --quiet           print only the total time\n");
}

// Turns the command line into checked options, or ends the process: 0 after help, 2 for wrong
// usage, 1 through fail for a bad value. If an option is repeated, the last one counts.
Options parse(int argc, char** argv) {
  Options o;
  // Set before the loop so that --now can replace it. Without --now, two runs with the same seed
  // differ in their dates.
  o.now = static_cast<std::int64_t>(std::time(nullptr));
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Captures i by reference and advances it, so the loop does not read the value as an option of
    // its own.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(std::string(arg) + " needs a value");
      return argv[++i];
    };
    auto number = [&]() -> std::int64_t {
      std::string text = value();
      char* end = nullptr;
      long long n = std::strtoll(text.c_str(), &end, 10);
      // The empty string needs its own test, since strtoll would stop at its terminating zero and
      // look successful. Trailing characters, as in "12x", and negative numbers are rejected.
      if (text.empty() || *end != '\0' || n < 0) fail("not a number: " + text);
      return n;
    };
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      std::exit(0);
    } else if (arg == "--home") {
      o.home = value();
    } else if (arg == "--messages") {
      o.messages = number();
    } else if (arg == "--chats") {
      o.chats = number();
    } else if (arg == "--contacts") {
      o.contacts = number();
    } else if (arg == "--wal-messages") {
      o.walMessages = number();
    } else if (arg == "--seed") {
      o.seed = static_cast<std::uint64_t>(number());
    } else if (arg == "--now") {
      o.now = number();
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else {
      usage(stderr);
      std::exit(2);
    }
  }
  if (o.home.empty()) {
    usage(stderr);
    std::exit(2);
  }
  // Together with the limit on chats below, this gives makeChats what it indexes without checking.
  // At 100 messages there are 10 chats, 1 group and 9 one-to-one, and the four heavy shares come
  // to 10, 7, 5 and 4 messages.
  if (o.messages < 100) fail("--messages must be at least 100");
  // Every conversation gets messages; small stores get fewer conversations.
  o.chats = std::clamp<std::int64_t>(o.chats, 10, std::max<std::int64_t>(10, o.messages / 10));
  // Leaves at least half of the messages for the bulk load, so the subtraction in writeStore
  // cannot go below zero. With 100 messages and 60 asked for, 50 go to the log.
  o.walMessages = std::min(o.walMessages, o.messages / 2);
  // makeChats lays its timeline over the 2922 days before now. Requiring more than 3285 days since
  // 2001 keeps every date in the store positive.
  if (o.now <= storeEpoch + 9 * 365 * day) fail("--now lies before 2010");
  return o;
}

// Plans the whole store in memory, then writes it. makeChats invents people and conversations,
// planMessages spreads the messages over time, writeStore puts both into the database, and
// writeContacts and writeManifest describe the same people. All phases draw from one random stream
// and add to the same vectors, so their order is part of the result.
class Generator {
 public:
  explicit Generator(const Options& options)
      : o_(options), random_(options.seed * 0x2545F4914F6CDD1DULL + 1), key_(scramble(options.seed)) {}

  void run();

 private:
  void makeChats();
  void planMessages();
  void writeStore();
  void writeMessages(sqlite3* db, std::size_t from, std::size_t to, bool oneTransactionEach);
  void writeContacts();
  void writeManifest();
  void phase(const char* what, Clock::time_point since) const;

  std::string newPhone(Kind kind);
  std::string randomHex(int groups);
  std::string text(std::size_t words);
  std::size_t addPerson(Kind kind);

  // A reference, so the options passed to the constructor must outlive the generator.
  const Options& o_;
  Random random_;
  // Mixed into every GUID. It comes from the seed directly and not from the random stream, so
  // making a GUID uses up no draw.
  std::uint64_t key_;
  // Only ever appended to. Indexes stay valid, but a reference into it is lost when addPerson
  // makes it grow.
  std::vector<Person> people_;
  // The phone numbers, short codes and generated e-mail identifiers handed out so far. A repeated
  // draw is thrown away and made again, so no two people share an identifier.
  std::unordered_set<std::string> ids_;
  // One-to-one chats first, then the groups. makeChats relies on this to find the heavy
  // conversations by position, and planned_ refers to chats by index, so the vector must not be
  // reordered after planning.
  std::vector<Chat> chats_;
  // Messages in date order: (date, chat index).
  std::vector<std::pair<std::int64_t, std::uint32_t>> planned_;
  // Three in a hundred of all messages: with 50000 messages the first 1500 rows.
  std::int64_t secondsRows_ = 0;  // the oldest rows, dated in seconds
  fs::path store_;
};

// Draws identifiers until one is new. A rejected one still uses up its draws, which is harmless
// because the same seed rejects the same ones.
std::string Generator::newPhone(Kind kind) {
  for (;;) {
    std::string id;
    switch (kind) {
      case Kind::usPhone:
      case Kind::usNational: {
        // The last part first: see Random.
        const int line = static_cast<int>(random_.below(10000));
        const int exchange = static_cast<int>(random_.between(200, 999));
        const int area = static_cast<int>(random_.between(201, 989));
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d%03d%04d", area, exchange, line);
        id = (kind == Kind::usPhone ? "+1" : "") + std::string(digits);
        break;
      }
      case Kind::intlPhone: {
        static constexpr std::array<std::string_view, 5> prefixes{"+447", "+4915", "+336", "+919",
                                                                  "+3465"};
        // Digits are added until the number has 13 characters, so "+447" gets nine and "+4915"
        // eight. The formatting in writeContacts cuts the number at fixed positions and needs this
        // length.
        id = std::string(random_.pick(prefixes));
        while (id.size() < 13) id += static_cast<char>('0' + random_.below(10));
        break;
      }
      case Kind::shortCode:
        id = std::to_string(random_.between(10000, 999999));
        break;
      default:
        // E-mail and business identifiers are made in addPerson and must not be asked for here.
        fail("not a phone kind");
    }
    if (ids_.insert(id).second) return id;
  }
}

// Groups of 16 hexadecimal digits, each drawn in front of those before it.
std::string Generator::randomHex(int groups) {
  std::string digits;
  for (int i = 0; i < groups; ++i) digits = hex(random_.next(), 16) + digits;
  return digits;
}

// Creates a person with an unused identifier and returns the index in people_. The push at the end
// may move the vector, so callers must not hold a reference to a Person across this call.
std::size_t Generator::addPerson(Kind kind) {
  Person p;
  p.kind = kind;
  p.first = random_.pick(firstNames);
  p.last = random_.pick(lastNames);
  switch (kind) {
    case Kind::email:
      // From the second try on a number is always added, so common names do not keep colliding
      // once the plain spellings are taken.
      for (int n = 0;; ++n) {
        // The last part first: see Random.
        const std::string domain(random_.pick(mailDomains));
        // The draws here depend on the outcome: chance() is asked only on the first try, and
        // below() only if a number is wanted.
        const std::string number =
            n > 0 || random_.chance(0.3) ? std::to_string(random_.below(1000)) : "";
        const char* dot = random_.chance(0.5) ? "." : "";
        p.id = mailPart(p.first) + dot + mailPart(p.last) + number + "@" + domain;
        // This break leaves only the retry loop; the one after the loop leaves the switch.
        if (ids_.insert(p.id).second) break;
      }
      break;
    case Kind::business:
      // The current size of people_ serves as the index and never repeats, as each call adds one
      // person. No entry in ids_ is needed.
      p.id = "urn:biz:" + guidFor(7, people_.size(), key_);
      for (char& c : p.id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      break;
    default:
      p.id = newPhone(kind);
  }
  people_.push_back(std::move(p));
  return people_.size() - 1;
}

// Builds a message body, a group title or an organisation name from a number of words, sometimes
// followed by emoji. Every part is a draw of its own, so the number of draws varies with the
// outcome.
std::string Generator::text(std::size_t words) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (!out.empty()) out += ' ';
    out += random_.pick(vocabulary);
    if (random_.chance(0.04)) out += random_.chance(0.5) ? "," : ".";
  }
  // Only the first byte is changed. The program sets no locale, so toupper leaves the lead byte of
  // a multi-byte letter alone and the UTF-8 stays valid.
  if (!out.empty() && random_.chance(0.2)) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  if (random_.chance(0.18)) {
    // The count, one to three, is drawn once when the loop starts.
    for (std::uint64_t n = 1 + random_.below(3); n > 0; --n) {
      out += random_.chance(0.3) ? "" : " ";
      out += random_.pick(emoji);
    }
  }
  return out;
}

// Fills people_ and chats_ in four steps: one-to-one chats, groups, message counts, lifetimes. The
// later steps find chats by position, so both kinds must be complete before counts are handed out.
void Generator::makeChats() {
  // Integer division: 3000 chats give 450 groups and 2550 one-to-one chats, and the minimum of 10
  // gives one group.
  const std::int64_t groups = o_.chats * 15 / 100;
  const std::int64_t direct = o_.chats - groups;
  // From here on dates are nanoseconds since 2001; only stamp in writeMessages turns some back
  // into seconds.
  const std::int64_t nowNs = (o_.now - storeEpoch) * nanos;
  const std::int64_t span = 8 * 365 * day * nanos + 2 * day * nanos;
  const std::int64_t first = nowNs - span;
  const std::int64_t window = 730 * day * nanos;

  // One-to-one chats: mostly phone numbers and e-mail addresses; a few
  // business chats and short codes, which are no person; about one person in
  // twenty also has an SMS chat beside the iMessage one.
  for (std::int64_t i = 0; i < direct; ++i) {
    Chat chat;
    // A twin follows an iMessage chat of a person with a phone number.
    const Chat* before = i > 10 ? &chats_.back() : nullptr;
    // Only the chat just added can get a twin. As a twin is itself SMS, the test on sms prevents a
    // third chat for the same person, and it also rules out short codes, which are always SMS. The
    // pointer is read before the push below, which may move the vector.
    bool twin = before != nullptr && !before->sms && random_.chance(0.05) &&
                people_[before->people[0]].kind != Kind::business &&
                people_[before->people[0]].kind != Kind::email;
    if (twin) {
      // Sharing the person gives both chats the same identifier. Their guids still differ, because
      // writeStore puts the service in front.
      chat.people = before->people;
      chat.sms = true;
    } else {
      double r = random_.unit();
      // The limits are running totals: 62% US numbers, 4% without country code, 8% international,
      // 21% e-mail, 3% business, 2% short codes. A draw of 0.70 lands in the international band.
      Kind kind = r < 0.62   ? Kind::usPhone
                  : r < 0.66 ? Kind::usNational
                  : r < 0.74 ? Kind::intlPhone
                  : r < 0.95 ? Kind::email
                  : r < 0.98 ? Kind::business
                             : Kind::shortCode;
      // Overrides the kind only after r was drawn, so these chats use the same draw as the others.
      // The first three take the largest fixed shares, and writeManifest counts on finding people
      // among the chats.
      if (i < 3) kind = (i == 2) ? Kind::email : Kind::usPhone;  // the heaviest are people
      chat.people = {addPerson(kind)};
      Kind k = people_[chat.people[0]].kind;
      // Short codes are always SMS, business chats and e-mail addresses never, and other phone
      // numbers one time in ten.
      chat.sms = (k == Kind::shortCode) || (k != Kind::email && k != Kind::business && random_.chance(0.1));
    }
    chat.style = oneToOneStyle;
    chat.identifier = people_[chat.people[0]].id;
    chats_.push_back(std::move(chat));
  }
  // Group chats: two to eight people, some from one-to-one chats, some not.
  const std::size_t known = people_.size();
  for (std::int64_t i = 0; i < groups; ++i) {
    Chat chat;
    chat.style = groupStyle;
    // The number of tries, from two to eight. Repeated picks and picks of businesses or short
    // codes are dropped without another try, so a group can end up smaller.
    std::uint64_t size = 2 + random_.below(7);
    for (std::uint64_t k = 0; k < size; ++k) {
      std::size_t person = random_.chance(0.7) && known > 0
                               ? random_.below(known)
                               : addPerson(random_.chance(0.8) ? Kind::usPhone : Kind::email);
      if (people_[person].kind == Kind::business || people_[person].kind == Kind::shortCode) continue;
      if (std::find(chat.people.begin(), chat.people.end(), person) == chat.people.end()) {
        chat.people.push_back(person);
      }
    }
    // Later code reads people[0] and draws among the members, so no chat may stay without one.
    if (chat.people.empty()) chat.people.push_back(addPerson(Kind::usPhone));
    char room[32];
    // "chat" and 18 digits with leading zeros, 22 characters, which fit the buffer. The remainder
    // keeps the number to 18 digits.
    std::snprintf(room, sizeof room, "chat%018" PRIu64, static_cast<std::uint64_t>(random_.next() % 1000000000000000000ULL));
    chat.identifier = room;
    if (random_.chance(0.4)) chat.displayName = text(1 + random_.below(3));
    chats_.push_back(std::move(chat));
  }

  // Message counts: three one-to-one conversations and one group take a
  // fixed share (100k, 70k, 50k and 40k of a million); the rest follow a
  // long tail, at least one message each.
  const std::array<double, 3> heavyShare{0.10, 0.07, 0.05};
  const double heavyGroupShare = 0.04;
  std::int64_t rest = o_.messages;
  for (std::size_t i = 0; i < heavyShare.size(); ++i) {
    chats_[i].count = static_cast<std::int64_t>(heavyShare[i] * static_cast<double>(o_.messages));
    rest -= chats_[i].count;
  }
  // The first group follows directly after the one-to-one chats. The reference stays valid because
  // no chat is added after this point.
  Chat& heavyGroup = chats_[static_cast<std::size_t>(direct)];
  heavyGroup.count = static_cast<std::int64_t>(heavyGroupShare * static_cast<double>(o_.messages));
  rest -= heavyGroup.count;

  std::vector<std::size_t> tail;
  for (std::size_t i = 0; i < chats_.size(); ++i) {
    // A count of 0 marks a chat without a fixed share; with at least 100 messages the heavy shares
    // are never 0.
    if (chats_[i].count == 0) tail.push_back(i);
  }
  // A random rank for each, then weights falling with rank.
  for (std::size_t i = tail.size(); i > 1; --i) std::swap(tail[i - 1], tail[random_.below(i)]);
  std::vector<double> weight(tail.size());
  // Adding 8 to the rank flattens the top of the curve: rank 8 weighs about 2.2 times less than
  // rank 0 (2 to the power 1.15), where a plain power law would fall much faster.
  for (std::size_t r = 0; r < tail.size(); ++r) weight[r] = 1.0 / std::pow(static_cast<double>(r) + 8.0, 1.15);
  double total = std::accumulate(weight.begin(), weight.end(), 0.0);
  // One message for each chat is set aside first, and only the remainder is shared by weight. With
  // the default options 2996 chats share 34004 messages beyond their first.
  std::int64_t spare = rest - static_cast<std::int64_t>(tail.size());
  std::int64_t given = 0;
  for (std::size_t r = 0; r < tail.size(); ++r) {
    std::int64_t n = 1 + static_cast<std::int64_t>(static_cast<double>(spare) * weight[r] / total);
    chats_[tail[r]].count = n;
    given += n;
  }
  // Each share was rounded down, so something is usually left over. Adding it makes the counts sum
  // exactly to the messages asked for, which the split between bulk load and log builds on.
  chats_[tail[0]].count += rest - given;  // the rounding, to the busiest of the tail

  // When each conversation was alive: the heavy ones all along; of the
  // others about half are still active within two years of now.
  for (std::size_t i = 0; i < chats_.size(); ++i) {
    Chat& chat = chats_[i];
    bool heavy = i < heavyShare.size() || &chat == &heavyGroup;
    if (heavy) {
      // Starts within the first 30 days of the timeline and ends within the last two days before
      // now.
      chat.start = first + static_cast<std::int64_t>(random_.below(30 * day)) * nanos;
      chat.end = nowNs - static_cast<std::int64_t>(random_.below(2 * day)) * nanos;
      continue;
    }
    // One half ends at a random moment in the last 730 days. The other half ends earlier, but at
    // least 60 days after the timeline begins, so there is room for a lifetime before the end.
    std::int64_t end = random_.chance(0.5)
                           ? nowNs - static_cast<std::int64_t>(random_.below(static_cast<std::uint64_t>(window)))
                           : first + 60 * day * nanos +
                                 static_cast<std::int64_t>(random_.below(static_cast<std::uint64_t>(span - window - 60 * day * nanos)));
    // Exponentially distributed: a draw of 0.5 gives about 0.83 years. The argument of the
    // logarithm is never 0, so the result is finite, at most about 44 years, which still fits in
    // 64-bit nanoseconds.
    double years = -std::log(1.0 - random_.unit()) * 1.2;  // mean of 1.2 years
    // Rounded down to whole seconds before scaling; the extra day keeps the shortest conversation
    // from having no length.
    std::int64_t length = static_cast<std::int64_t>(years * 365.0 * day) * nanos + day * nanos;
    chat.end = end;
    // Cut off at the start of the timeline. As every end lies later than that, start stays before
    // end and planMessages gets a positive length.
    chat.start = std::max(first, end - length);
  }
}

void Generator::planMessages() {
  planned_.reserve(static_cast<std::size_t>(o_.messages));
  for (std::size_t i = 0; i < chats_.size(); ++i) {
    const Chat& chat = chats_[i];
    // Dates are drawn evenly over the chat's lifetime; the + 1 below makes its last nanosecond
    // possible too.
    auto length = static_cast<std::uint64_t>(chat.end - chat.start);
    for (std::int64_t k = 0; k < chat.count; ++k) {
      planned_.emplace_back(chat.start + static_cast<std::int64_t>(random_.below(length + 1)),
                            static_cast<std::uint32_t>(i));
    }
  }
  // Sorted by date, then by chat index, so equal dates have a fixed order. The position in this
  // vector becomes the ROWID less one, so ROWIDs rise with the dates.
  std::sort(planned_.begin(), planned_.end());
  // Old stores kept dates in seconds; their oldest rows still do.
  secondsRows_ = o_.messages * 3 / 100;
}

void Generator::phase(const char* what, Clock::time_point since) const {
  if (o_.quiet) return;
  std::printf("  %-34s %8.2f s\n", what,
              std::chrono::duration<double>(Clock::now() - since).count());
  // Shows each phase as it ends even when the output goes to a pipe, where it would otherwise be
  // held back.
  std::fflush(stdout);
}

// Writes planned messages [from, to): each row, its join row, and its text.
void Generator::writeMessages(sqlite3* db, std::size_t from, std::size_t to, bool oneTransactionEach) {
  // A column named here but left unbound is stored as NULL, not as its DEFAULT. Columns not named
  // get their defaults. The numbers follow the order of the column list, so a new column belongs
  // at the end of both.
  static constexpr std::string_view insertMessage =
      "INSERT INTO message (ROWID, guid, text, handle_id, service, account, account_guid, date, "
      "date_read, date_delivered, is_delivered, is_finished, is_from_me, is_read, is_sent, "
      "cache_has_attachments, cache_roomnames, item_type, other_handle, group_title, "
      "group_action_type, associated_message_guid, associated_message_type, "
      "associated_message_range_length, balloon_bundle_id, payload_data, attributedBody, "
      "ck_sync_state, ck_record_id, destination_caller_id, reply_to_guid, "
      "thread_originator_guid, thread_originator_part, part_count, version, "
      "was_data_detected, has_dd_results, expressive_send_style_id, is_audio_message, "
      "message_summary_info, date_edited, sort_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, "
      "?28, ?29, ?30, ?31, ?32, ?33, ?34, ?35, ?36, ?37, ?38, ?39, ?40, ?41, ?42)";
  Statement message(db, insertMessage);
  Statement join(db, "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (?1, ?2, ?3)");
  // The same arguments as for account_id in writeStore, so messages and chats carry the same
  // account GUID.
  const std::string accountGuid = guidFor(9, 1, key_);
  const std::string me = "e:me@icloud.com";

  for (std::size_t row = from; row < to; ++row) {
    // Wraps the message and its join row in one transaction of their own. This must stay off
    // during the bulk load, where a transaction is already open and a second BEGIN would fail.
    if (oneTransactionEach) exec(db, "BEGIN");
    const std::int64_t when = planned_[row].first;
    Chat& chat = chats_[planned_[row].second];
    // Derived from the position in planned_, so the second call, for the newest messages,
    // continues the numbering of the first.
    const std::int64_t rowid = static_cast<std::int64_t>(row) + 1;
    const bool seconds = static_cast<std::int64_t>(row) < secondsRows_;
    // Divides for the oldest rows only: 1500000000 becomes 1 there and stays as it is elsewhere.
    // Every date of a row must pass through it, or one row would mix units.
    auto stamp = [&](std::int64_t ns) { return seconds ? ns / nanos : ns; };
    const std::int64_t date = stamp(when);
    const bool group = chat.style == groupStyle;
    // The sender of an incoming message, or the other side of an outgoing one. In a group it is a
    // random member.
    const Person& other = people_[chat.people[random_.below(chat.people.size())]];
    const bool person = other.kind != Kind::business && other.kind != Kind::shortCode;
    const bool fromMe = random_.chance(person ? 0.45 : 0.1);
    const std::string guid = guidFor(1, static_cast<std::uint64_t>(rowid), key_);
    // Outgoing group messages have no single counterpart and get 0. Otherwise the handle must
    // belong to the chat's service; writeStore has created it before any message is written.
    const std::int64_t handle = fromMe && group ? 0 : (chat.sms ? other.smsHandle : other.imessageHandle);
    const std::int64_t previous = chat.recent[0];

    std::string body;  // text of the message, as shown
    bool hasText = true, attachment = false;
    std::int64_t itemType = 0, associatedType = 0;
    std::string associatedGuid;
    // One draw decides the sort of row: 5% reactions, 1.5% changes, 7% attachments, and text for
    // the rest. The first row of a chat has nothing to react to, so a draw below 0.05 falls
    // through to the next branch and becomes a change.
    double r = random_.unit();
    if (previous != 0 && r < 0.05) {  // a reaction to a recent message
      associatedType = random_.chance(0.9) ? 2000 + random_.between(0, 5) : 3000 + random_.between(0, 5);
      // A chat with fewer than four rows still has empty slots, in which case the latest message
      // is taken.
      std::int64_t target = chat.recent[random_.below(chat.recent.size())];
      if (target == 0) target = previous;
      associatedGuid = "p:0/" + guidFor(1, static_cast<std::uint64_t>(target), key_);
      static constexpr std::array<std::string_view, 6> verbs{"Loved", "Liked", "Disliked", "Laughed at",
                                                             "Emphasized", "Questioned"};
      // The last digits of the type select the verb, for both ranges: 2003 and 3003 both give
      // "Laughed at".
      body = std::string(verbs[static_cast<std::size_t>(associatedType % 1000)]) + " “" + text(1 + random_.below(6)) + "”";
    } else if (r < 0.065) {  // a change to the conversation, not a message
      // Groups get one of three item types, which decide below whether a handle, a title or an
      // action is bound. One-to-one chats always get 6.
      itemType = group ? random_.between(1, 3) : 6;
      hasText = false;
    } else if (r < 0.135) {  // an attachment, sometimes with a caption
      attachment = true;
      // U+FFFC, the object replacement character, in UTF-8: it holds the attachment's place in the
      // text.
      body = "\xEF\xBF\xBC";
      if (random_.chance(0.2)) body += text(1 + random_.below(8));
    } else {
      double size = random_.unit();
      // 70% have 1 to 8 words, 23% have 9 to 30, nearly 7% have 30 to 149, and one in a thousand
      // has 900 to 3399. The count is drawn even if a single emoji replaces the text.
      std::size_t words = size < 0.70   ? 1 + random_.below(8)
                          : size < 0.93 ? 9 + random_.below(22)
                          : size < 0.999 ? 30 + random_.below(120)
                                         : 900 + random_.below(2500);  // a few very long ones
      body = random_.chance(0.01) ? std::string(random_.pick(emoji)) : text(words);
    }

    message.bind(1, rowid).bind(2, guid).bind(4, handle).bind(5, chat.sms ? "SMS" : "iMessage");
    message.bind(6, me).bind(7, accountGuid).bind(8, date);
    std::int64_t readAfter = static_cast<std::int64_t>(random_.below(3600)) * nanos;
    // Incoming messages are always read, within the hour. Of the outgoing ones 60% get a read date
    // and the others 0.
    message.bind(9, fromMe ? (random_.chance(0.6) ? stamp(when + readAfter) : 0) : stamp(when + readAfter));
    message.bind(10, fromMe ? stamp(when + nanos) : 0);
    message.bind(11, 1).bind(12, 1).bind(13, fromMe ? 1 : 0).bind(14, fromMe ? 0 : 1).bind(15, fromMe ? 1 : 0);
    message.bind(16, attachment ? 1 : 0);
    // Left NULL for one-to-one chats, the case the partial index on undelivered messages selects.
    if (group) message.bind(17, chat.identifier);
    message.bind(18, itemType);
    // Groups are never SMS, so their members have an iMessage handle by now.
    if (itemType == 1) message.bind(19, people_[chat.people[0]].imessageHandle);
    if (itemType == 2) message.bind(20, text(2));
    message.bind(21, itemType == 3 ? 1 : 0);
    if (associatedType != 0) message.bind(22, associatedGuid);
    message.bind(23, associatedType);
    message.bind(24, associatedType != 0 ? static_cast<std::int64_t>(random_.below(40)) : 0);
    if (hasText) {
      // Attachments and reactions are ruled out before the draw. A link replaces the body chosen
      // above, so this must happen before the body is bound or archived.
      const bool link = !attachment && associatedType == 0 && random_.chance(0.02);
      if (link) {
        const std::string page = hex(random_.next(), 12);  // the last part first: see Random
        body = "https://www.example.com/" + mailPart(text(1)) + "/" + page;
        message.bind(25, "com.apple.messages.URLBalloonProvider");
        std::string payload(200 + random_.below(1800), '\0');
        for (char& c : payload) c = static_cast<char>(random_.next());
        message.bindBlob(26, payload);
      }
      // About 60% of texts live only in the archive; old rows have no archive.
      bool onlyArchived = !seconds && random_.chance(0.6);
      // The second draw applies to the 40% not yet decided. Outside the oldest rows about 60% of
      // bodies are only in the archive, 34% in both places (0.4 * 0.85) and 6% only in the text
      // column, so each body is stored at least once.
      bool archived = onlyArchived || (!seconds && random_.chance(0.85));
      if (!onlyArchived) message.bind(3, body);
      if (archived) {
        // An attachment's archive also names its file transfer.
        const std::string transfer = guidFor(3, static_cast<std::uint64_t>(rowid), key_);
        // The transfer GUID is passed as a view, so it is kept in a named string that lives
        // through the call. Only attachments pass one.
        const std::vector<std::uint8_t> blob =
            archivedText(body, LengthForm::shortest, ClassChain::immutable,
                         attachment ? std::optional<std::string_view>(transfer) : std::nullopt);
        message.bindBlob(27, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
      }
    }
    message.bind(28, 1);
    if (random_.chance(0.6)) message.bind(29, randomHex(4));
    message.bind(30, me.substr(2));
    // Half of the messages name the one before them in the same chat; the GUID is worked out again
    // from the ROWID.
    if (previous != 0 && random_.chance(0.5)) message.bind(31, guidFor(1, static_cast<std::uint64_t>(previous), key_));
    // About one ordinary message in a hundred joins a thread. Its origin is one of the last four
    // rows of the chat, or the previous one if the slot drawn is empty.
    if (previous != 0 && itemType == 0 && associatedType == 0 && random_.chance(0.01)) {
      std::int64_t origin = chat.recent[random_.below(chat.recent.size())];
      message.bind(32, guidFor(1, static_cast<std::uint64_t>(origin != 0 ? origin : previous), key_));
      message.bind(33, "0:0:" + std::to_string(random_.between(1, 60)));
    }
    message.bind(34, 1).bind(35, 10).bind(36, 1).bind(37, random_.chance(0.05) ? 1 : 0);
    if (fromMe && random_.chance(0.003)) message.bind(38, "com.apple.MobileSMS.expressivesend.impact");
    message.bind(39, 0);
    // Never for the oldest rows, so the edit date, 30 seconds after the message, is always in
    // nanoseconds.
    if (!seconds && random_.chance(0.01)) {  // an edited message keeps its history
      std::string summary(60 + random_.below(200), '\0');
      for (char& c : summary) c = static_cast<char>(random_.next());
      message.bindBlob(40, summary);
      message.bind(41, stamp(when + 30 * nanos));
    }
    message.bind(42, 0);
    message.run();

    // Written after the message it refers to and with the same converted date, so that sorting by
    // either column agrees.
    join.bind(1, chat.rowid).bind(2, rowid).bind(3, date).run();
    // Moves the last slot to the front and the others one back; the front is then overwritten.
    // With {7, 5, 2, 0} and new row 9 the result is {9, 7, 5, 2}. It happens at the end of the
    // row, so a message cannot refer to itself.
    std::rotate(chat.recent.rbegin(), chat.recent.rbegin() + 1, chat.recent.rend());
    chat.recent[0] = rowid;
    if (oneTransactionEach) exec(db, "COMMIT");
  }
}

// Builds the database in an order that matters: tables, then handles and chats, whose ROWIDs the
// messages need, then the older messages, the indexes, and last the newest messages in WAL mode.
void Generator::writeStore() {
  fs::path folder = o_.home / "Library" / "Messages";
  fs::create_directories(folder);
  store_ = folder / "chat.db";
  // The side files go as well, since a log left from an earlier store must not lie beside a new
  // database. Removing a file that does not exist is no error.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(store_.string() + suffix);

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(store_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Db closing(raw);
    fail("cannot create " + store_.string());
  }
  // Declared before every statement in this function, so it is closed last, on return. run()
  // measures the files only after that.
  Db db(raw);
  // The bulk load needs no journal: a failed run is simply run again.
  exec(db.get(),
       "PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
       "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY;");
  exec(db.get(), std::string(tables));

  auto started = Clock::now();
  // One transaction spans all rows up to the COMMIT below, including those of the first
  // writeMessages call.
  exec(db.get(), "BEGIN");
  exec(db.get(), "INSERT INTO _SqliteDatabaseProperties VALUES ('counter_last_all_messages', '0'),"
                 "('_ClientVersion', '17000'), ('_UniqueIdentifier', '" + guidFor(8, 0, key_) + "')");
  {
    Statement handle(db.get(), "INSERT INTO handle (id, country, service, uncanonicalized_id, person_centric_id) VALUES (?1, ?2, ?3, ?4, ?5)");
    std::int64_t handles = 0;
    // Adds a handle the first time a person is met on a service. The early return keeps people who
    // are in several chats from breaking UNIQUE (id, service).
    auto addHandle = [&](Person& p, bool sms) {
      std::int64_t& slot = sms ? p.smsHandle : p.imessageHandle;
      if (slot != 0) return;
      handle.bind(1, p.id).bind(2, p.kind == Kind::intlPhone ? "gb" : "us").bind(3, sms ? "SMS" : "iMessage");
      if (p.kind == Kind::usNational) handle.bind(4, p.id);
      handle.bind(5, guidFor(4, people_.size() * 2 + static_cast<std::size_t>(handles), key_));
      handle.run();
      // Counts along with SQLite: the table starts out empty, so its automatic ROWIDs are 1, 2, 3
      // and so on, and the counter equals the row just inserted.
      slot = ++handles;
    };
    for (Chat& chat : chats_) {
      for (std::size_t person : chat.people) addHandle(people_[person], chat.sms);
    }
    // Chats come in the order they began, as their ROWIDs do in a real store.
    std::vector<std::size_t> order(chats_.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes and not the chats, because planned_ refers to chats by position. The stable
    // sort keeps chats with equal starts in a fixed order, whichever standard library is used.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return chats_[a].start < chats_[b].start; });
    Statement chat(db.get(),
                   "INSERT INTO chat (ROWID, guid, style, state, account_id, chat_identifier, service_name, "
                   "room_name, account_login, last_addressed_handle, display_name, group_id, "
                   "successful_query, ck_sync_state, last_read_message_timestamp) "
                   "VALUES (?1, ?2, ?3, 3, ?4, ?5, ?6, ?7, 'E:me@icloud.com', 'me@icloud.com', ?8, ?9, 1, 1, ?10)");
    Statement member(db.get(), "INSERT INTO chat_handle_join (chat_id, handle_id) VALUES (?1, ?2)");
    std::int64_t rowid = 0;
    for (std::size_t index : order) {
      Chat& c = chats_[index];
      c.rowid = ++rowid;
      std::string service = c.sms ? "SMS" : "iMessage";
      // For example "iMessage;-;+14155550042" for one person, with ";+;" and the room name for a
      // group.
      c.guid = service + (c.style == groupStyle ? ";+;" : ";-;") + c.identifier;
      chat.bind(1, c.rowid).bind(2, c.guid).bind(3, c.style).bind(4, guidFor(9, 1, key_));
      chat.bind(5, c.identifier).bind(6, service);
      if (c.style == groupStyle) chat.bind(7, c.identifier);
      if (!c.displayName.empty()) chat.bind(8, c.displayName);
      chat.bind(9, guidFor(5, static_cast<std::uint64_t>(c.rowid), key_)).bind(10, c.end);
      chat.run();
      for (std::size_t person : c.people) {
        const Person& p = people_[person];
        // The handle must match the chat's service, as in addHandle. makeChats admits each member
        // once, which satisfies the UNIQUE pair.
        member.bind(1, c.rowid).bind(2, c.sms ? p.smsHandle : p.imessageHandle).run();
      }
    }
  }
  // With the default options 49950 messages are loaded in bulk and 50 are kept for the log.
  const std::size_t bulk = planned_.size() - static_cast<std::size_t>(o_.walMessages);
  writeMessages(db.get(), 0, bulk, false);
  exec(db.get(), "COMMIT");
  phase("rows (one transaction)", started);

  started = Clock::now();
  exec(db.get(), std::string(indexes));
  phase("indexes", started);

  // The store as Messages leaves it: in WAL mode, its newest messages still
  // in the log, one transaction each, as they arrived.
  started = Clock::now();
  // Possible only now that the transaction is committed, since SQLite cannot enter WAL mode inside
  // one. Automatic checkpoints are turned off because they would copy the log into the main file.
  exec(db.get(), "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0;");
  writeMessages(db.get(), bulk, planned_.size(), true);
  int on = 1;
  // Closing the last connection normally checkpoints and deletes the log. This setting leaves it
  // on disk, with the newest messages in it.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &on);
  phase("newest messages (WAL)", started);
}

// vCard text: folded at 75 octets, lines ending in CRLF.
void addLine(std::string& card, const std::string& line) {
  std::size_t at = 0;
  while (line.size() - at > 75) {
    // The cut moves back while it would land inside a multi-byte character. If octet 75 is the
    // second byte of a two-byte letter, the cut goes to 74 and the letter starts the next line.
    std::size_t cut = at + 75;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    // The space after the line break marks the next line as a continuation.
    card += line.substr(at, cut - at) + "\r\n ";
    at = cut;
  }
  card += line.substr(at) + "\r\n";
}

// N separates its parts with semicolons, so one inside a name must be escaped or it would start a
// new part.
std::string escapeValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == ',' || c == ';' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

void Generator::writeContacts() {
  fs::path folder = o_.home / ".local" / "share" / "contacts";
  // Deletes the whole folder with everything in it, not only cards written earlier.
  fs::remove_all(folder);
  fs::create_directories(folder);

  // Cards for most people of one-to-one conversations, spelled as people
  // type them, and for people the store does not know.
  std::vector<std::size_t> known;
  for (const Chat& chat : chats_) {
    if (chat.style != oneToOneStyle || chat.sms) continue;
    Kind k = people_[chat.people[0]].kind;
    // SMS chats were skipped above and every remaining one-to-one chat has a person of its own, so
    // nobody gets two cards.
    if (k != Kind::business && k != Kind::shortCode && random_.chance(0.75)) known.push_back(chat.people[0]);
  }
  std::string exported;  // one file holding several cards, as an export gives
  for (std::int64_t n = 0; n < o_.contacts; ++n) {
    // The known people come first, in chat order; fewer cards than that cut off the end of the
    // list. Further cards get new people. The store is already written and identifiers do not
    // repeat, so these people do not appear in it.
    std::size_t index = static_cast<std::size_t>(n) < known.size() ? known[static_cast<std::size_t>(n)]
                                                                   : addPerson(random_.chance(0.7) ? Kind::usPhone : Kind::email);
    // Valid for the rest of this round only because nothing below adds a person; newPhone changes
    // ids_ but not people_.
    const Person& p = people_[index];
    const bool four = random_.chance(0.3);
    std::string card;
    addLine(card, "BEGIN:VCARD");
    addLine(card, four ? "VERSION:4.0" : "VERSION:3.0");
    addLine(card, "UID:" + guidFor(6, static_cast<std::uint64_t>(n), key_));
    addLine(card, "N:" + escapeValue(p.last) + ";" + escapeValue(p.first) + ";;;");
    if (!random_.chance(0.05)) addLine(card, "FN:" + escapeValue(p.first + " " + p.last));
    auto phone = [&](const std::string& id) -> std::string {
      if (id.rfind("+1", 0) == 0 && id.size() == 12) {
        std::string a = id.substr(2, 3), b = id.substr(5, 3), c = id.substr(8);
        // Six spellings of one number, the last being the store's own, so finding the person takes
        // more than comparing strings.
        switch (random_.below(6)) {
          case 0: return "+1 (" + a + ") " + b + "-" + c;
          case 1: return a + "-" + b + "-" + c;
          case 2: return "(" + a + ") " + b + "-" + c;
          case 3: return "1 " + a + " " + b + " " + c;
          case 4: return "+1-" + a + "-" + b + "-" + c;
          default: return id;
        }
      }
      // Numbers without a country code get dots: "4155550042" becomes "415.555.0042". What remains
      // is international: "+447123456789" becomes "+44 7123 456789".
      if (id.size() == 10 && id[0] != '+') return id.substr(0, 3) + "." + id.substr(3, 3) + "." + id.substr(6);
      return id.substr(0, 3) + " " + id.substr(3, 4) + " " + id.substr(7);
    };
    auto addPhone = [&](const std::string& id) {
      if (four) {
        // A tel URI holds a global number; dashes between a US number's groups.
        std::string uri = id.rfind("+1", 0) == 0 && id.size() == 12
                              ? "+1-" + id.substr(2, 3) + "-" + id.substr(5, 3) + "-" + id.substr(8)
                              : id;
        addLine(card, "TEL;VALUE=uri;TYPE=cell:tel:" + uri);
      } else {
        addLine(card, "TEL;TYPE=CELL:" + phone(id));
      }
    };
    // Takes a copy, so that the capital letter does not change the identifier kept in people_.
    auto addMail = [&](std::string id) {
      if (random_.chance(0.2)) id[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(id[0])));
      addLine(card, four ? "EMAIL;TYPE=home:" + id : "EMAIL;TYPE=INTERNET:" + id);
    };
    if (p.kind == Kind::email) {
      addMail(p.id);
      if (random_.chance(0.4)) addPhone(newPhone(Kind::usPhone));
    } else {
      addPhone(p.id);
      if (random_.chance(0.3)) addMail(mailPart(p.first) + "." + mailPart(p.last) + "@" + std::string(random_.pick(mailDomains)));
    }
    if (random_.chance(0.2)) addLine(card, "ORG:" + escapeValue(text(2)));
    addLine(card, "END:VCARD");
    // One card in fifteen, starting with the eighth, goes into the shared file: 200 of 3000. The
    // others get a file named after their UID.
    if (n % 15 == 7) {
      exported += card;
    } else {
      std::ofstream(folder / (guidFor(6, static_cast<std::uint64_t>(n), key_) + ".vcf"), std::ios::binary) << card;
    }
  }
  std::ofstream(folder / "exported.vcf", std::ios::binary) << exported;
}

// The conversations the benchmarks ask for, as key=value lines.
void Generator::writeManifest() {
  // One-to-one conversations of people, busiest first; SMS twins merge with
  // their iMessage chats under one identifier, as the jobs see them.
  std::vector<std::pair<std::int64_t, std::string>> people;
  {
    std::vector<std::pair<std::string, std::int64_t>> byId;
    for (const Chat& chat : chats_) {
      Kind k = people_[chat.people[0]].kind;
      if (chat.style != oneToOneStyle || k == Kind::business || k == Kind::shortCode) continue;
      byId.emplace_back(chat.identifier, chat.count);
    }
    // Puts equal identifiers next to each other, so the loop needs to compare only with the last
    // entry.
    std::sort(byId.begin(), byId.end());
    for (std::size_t i = 0; i < byId.size(); ++i) {
      if (!people.empty() && people.back().second == byId[i].first) {
        // Counts are kept negative so that a plain ascending sort puts the busiest first, with
        // ties ordered by identifier. Chats of 30 and 120 messages merge into -150.
        people.back().first -= byId[i].second;
      } else {
        people.emplace_back(-byId[i].second, byId[i].first);
      }
    }
    std::sort(people.begin(), people.end());
  }
  // A light conversation: the first with about 60 messages.
  std::size_t light = people.size() - 1;
  // The list runs from busiest to lightest, so the first entry with 60 or fewer is the one closest
  // to 60. If there is none, the lightest conversation is used.
  for (std::size_t i = 0; i < people.size(); ++i) {
    if (-people[i].first <= 60) {
      light = i;
      break;
    }
  }
  std::ofstream out(o_.home / "bench-manifest.txt");
  out << "# written by msgbridge_generate_store\n";
  out << "messages=" << o_.messages << "\nchats=" << chats_.size() << "\nseed=" << o_.seed
      << "\nnow=" << o_.now << "\nwal_messages=" << o_.walMessages << "\n";
  out << "heaviest=" << people[0].second << "\nheaviest_messages=" << -people[0].first << "\n";
  out << "light=" << people[light].second << "\nlight_messages=" << -people[light].first << "\n";
  // Sixty handles for a summary: the ten busiest, forty-eight from the long
  // tail, and two nobody wrote with.
  std::vector<std::string> threads;
  for (std::size_t i = 0; i < 10 && i < people.size(); ++i) threads.push_back(people[i].second);
  const std::size_t tail = people.size() > 10 ? people.size() - 10 : 0;
  const std::size_t spread = std::min<std::size_t>(48, tail);  // evenly over the tail
  // Steps evenly through everyone after the first ten: with 2400 left, the positions are 10, 60,
  // 110 and so on. With fewer than 48 left, each is taken once.
  for (std::size_t k = 0; k < spread; ++k) threads.push_back(people[10 + k * tail / spread].second);
  // Neither can occur in the store: newPhone draws exchanges from 200 up, never 000, and the
  // domain of the second is not among mailDomains.
  threads.push_back("+15550000000");
  threads.push_back("nobody@example.net");
  // The order is derived from the key and not from random_, so it does not depend on how many
  // draws the contacts took.
  std::uint64_t order = scramble(key_);
  for (std::size_t i = threads.size(); i > 1; --i) {
    order = scramble(order);
    std::swap(threads[i - 1], threads[order % i]);
  }
  for (const std::string& handle : threads) out << "thread=" << handle << "\n";
}

// Each step needs the results of those before it: dates need chats, rows need dates, and cards for
// known people need the finished chats. writeContacts comes after writeStore, so that the people
// it invents get no handles.
void Generator::run() {
  auto started = Clock::now();
  if (!o_.quiet) {
    std::printf("generating %lld messages in %zu chats, seed %llu, now %lld, into %s\n",
                static_cast<long long>(o_.messages), static_cast<std::size_t>(o_.chats),
                static_cast<unsigned long long>(o_.seed), static_cast<long long>(o_.now), o_.home.c_str());
  }
  auto step = Clock::now();
  makeChats();
  planMessages();
  phase("planning", step);
  writeStore();
  step = Clock::now();
  writeContacts();
  writeManifest();
  phase("contacts and manifest", step);
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::error_code ignored;
  auto size = [&](const std::string& path) { return static_cast<double>(fs::file_size(path, ignored)) / 1048576.0; };
  // Printed even with --quiet. The database is closed by now, and the log still has its size
  // because closing did not checkpoint it.
  std::printf("generated %lld messages in %.2f s (store %.1f MiB, WAL %.1f MiB)\n",
              static_cast<long long>(o_.messages), seconds, size(store_.string()), size(store_.string() + "-wal"));
}

}  // namespace

int main(int argc, char** argv) {
  // Kept in a named variable because the generator holds only a reference to it.
  Options options = parse(argc, argv);
  Generator(options).run();
  return 0;
}
