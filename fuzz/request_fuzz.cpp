// The request path on arbitrary bytes: the request reader, then every job's
// checks of the request. With no store every job ends before it reads a
// message: send after its checks, the others at once; with a store of no
// rows the read, threads and recent jobs run to their replies, which must
// follow from the request alone.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/reply.h"
#include "app/request.h"
#include "app/request_checks.h"
#include "harness.h"
#include "jobs/jobs.h"
#include "store/page_cursor.h"
#include "support/database.h"
#include "support/store_schema.h"
#include "text/characters.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

using msgbridge::Request;
using msgbridge::fuzzing::require;
using msgbridge::fuzzing::runJob;

constexpr int badInput = 2;
constexpr int noMessages = 5;

// A home with no store, and one whose store has the known layout and no rows.
struct Homes {
  std::filesystem::path absent, empty;
};

const Homes& homes() {
  static const Homes made = [] {
    Homes h{msgbridge::fuzzing::scratch() / "absent", msgbridge::fuzzing::scratch() / "empty"};
    std::filesystem::create_directories(h.absent);
    std::filesystem::create_directories(h.empty / "Library/Messages");
    // A store that cannot be made aborts the run: the DatabaseError goes uncaught.
    msgbridge::testing::Database(h.empty / "Library/Messages/chat.db")
        .exec(msgbridge::testing::storeSchema);
    return h;
  }();
  return made;
}

const std::string* textField(const Request& in, const char* key) {
  auto found = in.find(key);
  return found != in.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// What a person's handle is, said without the walk the check makes.
void checkHandle(const std::string& handle) {
  const bool accepted = msgbridge::looksLikeAPerson(handle);
  if (!accepted) return;
  require(!handle.empty());
  require(msgbridge::characterCount(handle) <= 254);
  require(msgbridge::firstCharacters(handle, 4) != "urn:");
}

// The handles the list check must give: nothing when it must refuse.
std::optional<std::vector<std::string>> expectedHandles(const Request& in) {
  auto found = in.find("handles");
  if (found == in.end() || !found->is_array() || found->empty() || found->size() > 60) {
    return std::nullopt;
  }
  std::vector<std::string> list;
  for (const Request& entry : *found) {
    if (!entry.is_string() || !msgbridge::looksLikeAPerson(entry.get<std::string>())) {
      return std::nullopt;
    }
    list.push_back(entry.get<std::string>());
  }
  return list;
}

void checkLimit(const Request& in, std::int64_t most, std::int64_t usual) {
  const std::int64_t got = msgbridge::limit(in, most, usual);
  auto found = in.find("limit");
  if (found == in.end() || !found->is_number_integer()) {
    require(got == usual);
  } else if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
      require(got == usual);
    } else {
      require(got == std::max<std::int64_t>(1, std::min(static_cast<std::int64_t>(value), most)));
    }
  } else {
    const auto value = found->get<std::int64_t>();
    require(got == std::max<std::int64_t>(1, std::min(value, most)));
  }
}

// A read with "page" on the store without rows, of a handle that looks like
// a person. That store has no chat, so the conversation is the handle as
// written. The empty text, and a cursor of either kind made for the handle,
// give an empty page with nothing older and no more, and a cursor to catch
// up from the store's start; any other page ends with badInput. Nothing
// here looks at "files": on a conversation without messages it shows
// nothing, so the reply is the same whatever its value.
void checkPage(const Request& page, const std::string& handle, bool details,
               const msgbridge::fuzzing::JobRun& run) {
  using namespace msgbridge;
  const std::string* text = page.is_string() ? &page.get_ref<const std::string&>() : nullptr;
  const std::optional<PageCursor> cursor =
      text != nullptr ? readCursor(*text, handle) : std::nullopt;
  if (!cursor) {
    require(run.status == badInput && run.out.empty());
    return;
  }
  // Taken: the empty text, or a cursor exactly as the tool writes it (or
  // as the release before wrote it, which reads as the same page), so no
  // other spelling of one passes.
  const bool current = text->starts_with("02");
  const auto textOf = [&handle](const PageCursor& page) {
    return std::visit(
        [&handle](const auto& kind) {
          if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, LatestPage>) {
            return std::string();
          } else {
            return cursorText(kind, handle);
          }
        },
        page);
  };
  if (text->empty()) {
    require(std::holds_alternative<LatestPage>(*cursor));
  } else {
    // One of the release before is written anew, with what it lacked.
    const std::string written = textOf(*cursor);
    require(!current || written == *text);
    const std::optional<PageCursor> again = readCursor(written, handle);
    require(again && textOf(*again) == written);
  }
  require(run.status == 0);
  const nlohmann::json reply = nlohmann::json::parse(run.out, nullptr, false);
  // A catch-up with details also tells what changed: nothing, here.
  const bool changes = details && std::holds_alternative<NewerPage>(*cursor);
  require(reply.is_object() && reply.size() == (changes ? 6u : 5u));
  require(!changes || reply["changed"] == nlohmann::json::array());
  require(reply["messages"] == nlohmann::json::array() && reply["unreadable"] == 0);
  require(reply["older"].is_null() && reply["more"] == false && reply["newer"].is_string());
  const std::optional<PageCursor> newer = readCursor(reply["newer"].get<std::string>(), handle);
  require(newer && std::holds_alternative<NewerPage>(*newer));
  const NewerPage& from = std::get<NewerPage>(*newer);
  require(from.seen == 0 && from.due.id == std::numeric_limits<std::int64_t>::max());
}

// Whether the send job's checks must let the request through.
bool sendable(const Request& in) {
  const std::string* handle = textField(in, "handle");
  const std::string* text = textField(in, "text");
  if (handle == nullptr || text == nullptr || !msgbridge::looksLikeAPerson(*handle)) return false;
  const std::string_view words = msgbridge::trimBlanks(*text);
  return !words.empty() && msgbridge::characterCount(words) <= 2000;
}

void checkParsing(std::string_view bytes, const std::optional<Request>& request) {
  if (bytes.empty()) require(request && request->is_object() && request->empty());
  if (!request) return;
  require(request->is_object());
  // Taken whole: a reader that stopped early would let anything follow.
  require(msgbridge::isUtf8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  require(bytes.find('\0') == std::string_view::npos);
  // Written back and read again, it stays the same request.
  const std::string written = request->dump();
  const std::optional<Request> again = msgbridge::parseRequest(written);
  require(again.has_value() && again->dump() == written);
}

void checkJobs(const Request& in) {
  using namespace msgbridge;
  // No store: every job ends with status 5 unless its checks come first and refuse.
  fuzzing::useHome(homes().absent);
  const bool send = sendable(in);
  fuzzing::JobRun run = runJob(sendJob, in);
  require(run.status == (send ? noMessages : badInput) && run.out.empty());
  for (auto job : {readJob, threadsJob, recentJob}) {
    run = runJob(job, in);
    require(run.status == noMessages && run.out.empty());
  }

  // A store without rows: the reply follows from the request.
  fuzzing::useHome(homes().empty);
  run = runJob(recentJob, in);
  require(run.status == 0 && run.out == R"({"people":[]})");

  const std::string* handle = textField(in, "handle");
  run = runJob(readJob, in);
  if (handle == nullptr || !looksLikeAPerson(*handle)) {
    require(run.status == badInput && run.out.empty());
  } else if (auto page = in.find("page"); page != in.end()) {
    const auto details = in.find("details");
    checkPage(*page, *handle, details != in.end() && details->is_boolean() && details->get<bool>(),
              run);
  } else {
    require(run.status == 0 && run.out == R"({"messages":[],"unreadable":0})");
  }

  const std::optional<std::vector<std::string>> list = expectedHandles(in);
  run = runJob(threadsJob, in);
  if (list) {
    nlohmann::json threads = nlohmann::json::array();
    for (const std::string& h : *list) {
      threads.push_back({{"handle", h}, {"name", nullptr}, {"lastAt", nullptr},
                         {"lastFromMe", nullptr}, {"lastId", nullptr}});
    }
    require(run.status == 0);
    require(nlohmann::json::parse(run.out, nullptr, false) == nlohmann::json{{"threads", threads}});
  } else {
    require(run.status == badInput && run.out.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace msgbridge;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<Request> request = parseRequest(bytes);
  checkParsing(bytes, request);
  if (!request) return 0;  // the reader ends the run with status 2 there

  // The checks on their own, against what the rules say.
  const std::optional<std::vector<std::string>> list = expectedHandles(*request);
  const fuzzing::JobRun checked = runJob(
      [](const Request& in) {
        std::vector<std::string> got = handles(in);
        // Report the list through the captured output, then end as a job would.
        answer(nlohmann::json(got));
      },
      *request);
  if (list) {
    require(checked.status == 0 && nlohmann::json::parse(checked.out) == nlohmann::json(*list));
  } else {
    require(checked.status == badInput && checked.out.empty());
  }
  checkLimit(*request, 40, 12);
  checkLimit(*request, 60, 30);
  for (const auto& [key, value] : request->items()) {
    checkHandle(key);
    if (value.is_string()) checkHandle(value.get<std::string>());
    if (value.is_array()) {
      for (const Request& entry : value) {
        if (entry.is_string()) checkHandle(entry.get<std::string>());
      }
    }
  }

  checkJobs(*request);
  return 0;
}
