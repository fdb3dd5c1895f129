// Store files as they may be found: the input is written as the store of a
// home, opened and tested for its layout, then every job runs on it, read
// also with details and catching up. Whatever the file holds, each job ends
// with one of its statuses, and a reply has the reply's shape.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/check.h"
#include "app/request_checks.h"
#include "harness.h"
#include "jobs/jobs.h"
#include "store/page_cursor.h"
#include "store/texts.h"
#include "text/reaction_target.h"

namespace {

using msgbridge::Request;
using msgbridge::fuzzing::require;
using msgbridge::fuzzing::runJob;
using nlohmann::json;

const std::filesystem::path& home() {
  static const std::filesystem::path folder = [] {
    auto made = msgbridge::fuzzing::scratch() / "home";
    std::filesystem::create_directories(made / "Library/Messages");
    msgbridge::fuzzing::useHome(made);
    return made;
  }();
  return folder;
}

// The store alone, with no journal, WAL or index file left by an earlier input.
std::string writeStore(const std::uint8_t* data, std::size_t size) {
  const auto file = home() / "Library/Messages/chat.db";
  std::error_code ignored;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::filesystem::remove(file.string() + suffix, ignored);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file.string();
}

bool isTime(const json& value) {
  return value.is_string() && value.get<std::string>().size() == 20;
}

bool isTimeOrNull(const json& value) { return value.is_null() || isTime(value); }

json replyOf(const msgbridge::fuzzing::JobRun& run) {
  require(run.status == 0);
  json reply = json::parse(run.out, nullptr, false);
  require(reply.is_object());
  return reply;
}

void checkRead(const msgbridge::fuzzing::JobRun& run) {
  if (run.status != 0) return;
  const json reply = replyOf(run);
  require(reply.size() == 2 && reply["messages"].is_array() && reply["messages"].size() <= 40);
  require(reply["unreadable"].is_number_integer() && reply["unreadable"].get<std::int64_t>() >= 0);
  for (const json& message : reply["messages"]) {
    require(message.size() == 5 && message["id"].is_number_integer() &&
            message["fromMe"].is_boolean() && isTime(message["sentAt"]) &&
            message["text"].is_string() && message["attachment"].is_boolean());
  }
}

bool isOneOf(const json& value, std::initializer_list<const char*> names) {
  if (!value.is_string()) return false;
  for (const char* name : names) {
    if (value == name) return true;
  }
  return false;
}

// Each check takes its value by copy: a key missing reads as null there
// and fails the check, where a lookup in a const value would not be defined.
void checkReaction(json reaction) {
  require(reaction.is_object() && reaction.size() == 5);
  require(isOneOf(reaction["kind"], {"love", "like", "dislike", "laugh", "emphasize", "question",
                                     "emoji", "sticker"}));
  // Only an emoji tapback names its emoji.
  require(reaction["emoji"].is_null() ||
          (reaction["emoji"].is_string() && reaction["kind"] == "emoji"));
  require(reaction["fromMe"].is_boolean() && isTime(reaction["at"]));
  require(reaction["part"].is_number_integer() && reaction["part"].get<std::int64_t>() >= 0 &&
          reaction["part"].get<std::int64_t>() < msgbridge::mostParts);
}

// A message listed with its details: the five keys of every message and
// the six of details, consistent with each other.
void checkDetailed(json message) {
  require(message.size() == 11 && message["id"].is_number_integer() &&
          message["fromMe"].is_boolean() && isTime(message["sentAt"]) &&
          message["text"].is_string() && message["attachment"].is_boolean());
  require(message["reactions"].is_array());
  for (const json& reaction : message["reactions"]) checkReaction(reaction);
  require(message["edited"].is_boolean() && message["unsent"].is_boolean());
  if (message["unsent"] == true) {
    require(message["edited"] == false && message["text"] == "" && message["attachment"] == false &&
            message["reactions"].empty());
  }
  // A reply answers another message, never itself.
  require(message["replyTo"].is_null() ||
          (message["replyTo"].is_number_integer() && message["replyTo"] != message["id"]));
  // Only the person's own messages have a status, and not in a store
  // that lacks a column it is told from.
  require(message["status"].is_null() ||
          (message["fromMe"] == true &&
           isOneOf(message["status"], {"failed", "read", "delivered", "sent", "sending"})));
  require(isTimeOrNull(message["readAt"]));
}

// A page read with "details": true; a catch-up also tells what changed,
// none of it among its new messages. Gives the page's "newer".
std::string checkDetailsPage(const msgbridge::fuzzing::JobRun& run, bool catchUp,
                             std::size_t limit) {
  if (run.status != 0) return "";
  json reply = replyOf(run);
  require(reply.size() == (catchUp ? 6u : 5u));
  require(reply["messages"].is_array() && reply["messages"].size() <= limit);
  require(reply["unreadable"].is_number_integer() && reply["unreadable"].get<std::int64_t>() >= 0);
  require(reply["newer"].is_string() && reply["more"].is_boolean());
  require(catchUp ? reply["older"].is_null()
                  : (reply["older"].is_null() || reply["older"].is_string()));
  std::set<std::int64_t> listed;
  for (const json& message : reply["messages"]) {
    checkDetailed(message);
    require(listed.insert(message["id"].get<std::int64_t>()).second);
  }
  if (catchUp) {
    require(reply["changed"].is_array() && reply["changed"].size() <= limit);
    std::set<std::int64_t> changed;
    for (const json& message : reply["changed"]) {
      checkDetailed(message);
      const std::int64_t id = message["id"].get<std::int64_t>();
      require(!listed.contains(id) && changed.insert(id).second);
    }
  }
  return reply["newer"].get<std::string>();
}

void checkThreads(const msgbridge::fuzzing::JobRun& run, const json& handles) {
  if (run.status != 0) return;
  const json reply = replyOf(run);
  require(reply.size() == 1 && reply["threads"].size() == handles.size());
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const json& thread = reply["threads"][i];
    require(thread["handle"] == handles[i] && thread["name"].is_null());
    require(isTimeOrNull(thread["lastAt"]));
    require(thread["lastFromMe"].is_null() || thread["lastFromMe"].is_boolean());
    require(thread["lastId"].is_null() || thread["lastId"].is_number_integer());
  }
}

void checkRecent(const msgbridge::fuzzing::JobRun& run) {
  if (run.status != 0) return;
  const json reply = replyOf(run);
  require(reply.size() == 1 && reply["people"].is_array() && reply["people"].size() <= 60);
  for (const json& person : reply["people"]) {
    require(person["handle"].is_string() &&
            msgbridge::looksLikeAPerson(person["handle"].get<std::string>()));
    require(person["name"].is_null() && isTime(person["lastAt"]));
  }
}

// The status a job that opens the store ends with when opening did not go well.
int statusOf(msgbridge::Access access) {
  switch (access) {
    case msgbridge::Access::needsAccess:
      return 4;
    case msgbridge::Access::noMessages:
      return 5;
    default:
      return 6;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace msgbridge;
  const std::string path = writeStore(data, size);

  Access access;
  {
    Texts::Opened opened = Texts::openAt(path);
    access = opened.access;
    require(opened.texts.has_value() == (access == Access::ready));
    // The file is there: it is either opened or cannot be.
    require(access != Access::noMessages);
  }

  const json handles = {"+15551234567", "ada@example.org"};
  auto read = [] { return runJob(readJob, {{"handle", "+15551234567"}, {"limit", 40}}); };
  if (access != Access::ready) {
    // Every job maps the outcome alike; one of them is enough to see it.
    const fuzzing::JobRun run = read();
    require(run.status == statusOf(access) && run.out.empty());
    return 0;
  }

  const fuzzing::JobRun check = runJob([](const Request&) { checkJob(); }, json::object());
  require(check.status == 0);
  require(json::parse(check.out, nullptr, false) ==
          json{{"access", accessName(access)}, {"sending", "unknown"}});
  const fuzzing::JobRun threads = runJob(threadsJob, {{"handles", handles}});
  const fuzzing::JobRun recent = runJob(recentJob, {{"limit", 60}});
  // No automation peer: a send that gets as far as the hand-over fails there (9).
  const fuzzing::JobRun send = runJob(sendJob, {{"handle", "+15551234567"}, {"text", "hi"}});
  // A store that opened may still fail any statement after the layout test.
  const fuzzing::JobRun readRun = read();
  for (const fuzzing::JobRun* run : {&readRun, &threads, &recent}) {
    require(run->status == 0 || run->status == 6);
  }
  for (const fuzzing::JobRun* run : {&readRun, &threads, &recent, &send}) {
    require(run->status == 0 || run->out.empty());
  }
  require(send.status == 6 || send.status == 8 || send.status == 9);
  checkRead(readRun);
  checkThreads(threads, handles);
  checkRecent(recent);

  // With details: the latest page, then a catch-up from its cursor, which
  // tells the edits and receipts dated after it (the seeds' dates lie
  // ahead); a store answers its own cursor, never with 10. Then a catch-up
  // from a cursor that saw only the first few keys and no change, so that
  // tapbacks are told too, cut at a limit the input picks; holding no
  // record of its store, it may be told apart from a mangled one (10).
  const Request page = {{"handle", "+15551234567"}, {"limit", 40}, {"page", ""}, {"details", true}};
  const fuzzing::JobRun latest = runJob(readJob, page);
  require(latest.status == 0 || latest.status == 6);
  if (const std::string newer = checkDetailsPage(latest, false, 40); !newer.empty()) {
    Request next = page;
    next["page"] = newer;
    const fuzzing::JobRun caught = runJob(readJob, next);
    require((caught.status == 0 || caught.status == 6) &&
            (caught.status == 0 || caught.out.empty()));
    checkDetailsPage(caught, true, 40);
  }
  const std::int64_t limit = size > 0 ? 1 + data[size / 2] % 8 : 1;
  NewerPage early;
  early.seen = 1 + (size > 1 ? data[size / 3] % 4 : 0);
  early.changes = ChangesSince{};
  const fuzzing::JobRun fromEarly = runJob(readJob, {{"handle", "+15551234567"},
                                                     {"limit", limit},
                                                     {"page", cursorText(early, "+15551234567")},
                                                     {"details", true}});
  require(fromEarly.status == 0 || fromEarly.status == 6 || fromEarly.status == 10);
  for (const fuzzing::JobRun* run : {&latest, &fromEarly}) {
    require(run->status == 0 || run->out.empty());
  }
  checkDetailsPage(fromEarly, true, static_cast<std::size_t>(limit));
  return 0;
}

#ifdef MSGBRIDGE_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t most);

constexpr std::size_t pageSize = 512;  // the seeds' page size

// Besides libFuzzer's own byte-level changes, now and then a whole page of
// garbage, as a torn write or a bad disk block leaves it.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t most, unsigned int seed) {
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  if (size >= pageSize && next() % 8 == 0) {
    const std::size_t page = next() % (size / pageSize);
    for (std::size_t i = 0; i < pageSize; ++i) {
      data[page * pageSize + i] = static_cast<std::uint8_t>(next());
    }
    return size;
  }
  return LLVMFuzzerMutate(data, size, most);
}
#endif
