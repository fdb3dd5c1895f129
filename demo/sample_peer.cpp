// A development aid for the demo, not part of the tool: plays the Messages app
// for msgbridge off macOS. It serves the automation socket under a home
// folder, allows automation, and answers a send event the way Messages would:
// it records the outgoing message in the home's store, so that the tool can
// confirm it. Like current Messages, it cannot find a chat by a GUID of the
// form "any;-;..." and answers -1728; the tool then sends to the person
// ("sendtoparticipant"), which goes to that person's chat of the service.
//
//   sample_peer HOME [REQUESTS]   ends after REQUESTS requests, or on SIGTERM
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

int wakePipe[2] = {-1, -1};

extern "C" void onTerm(int) { (void)!::write(wakePipe[1], "t", 1); }

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct Db {
  sqlite3* db = nullptr;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  explicit Db(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
  }
  ~Db() { sqlite3_close_v2(db); }
};

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  return Statement(statement, &sqlite3_finalize);
}

// Now as the store counts time: nanoseconds since 2001-01-01T00:00:00Z.
std::int64_t storeNow() {
  using namespace std::chrono;
  auto sinceUnix = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return sinceUnix - std::int64_t{978307200} * 1000000000;
}

// The chat a send goes to, by its GUID or by the person and the service; 0
// when there is none.
std::int64_t chatWithGuid(sqlite3* db, const std::string& guid) {
  if (guid.rfind("any;", 0) == 0) return 0;  // as current Messages does
  auto chat = prepare(db, "SELECT ROWID FROM chat WHERE guid = ?1");
  if (!chat) return 0;
  sqlite3_bind_text(chat.get(), 1, guid.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(chat.get()) == SQLITE_ROW ? sqlite3_column_int64(chat.get(), 0) : 0;
}

std::int64_t chatOfPerson(sqlite3* db, const std::string& handle, const std::string& service) {
  auto chat = prepare(db,
                      "SELECT ROWID FROM chat WHERE style = 45 AND chat_identifier = ?1"
                      " AND (service_name IS 'SMS') = (?2 = 'SMS') ORDER BY ROWID DESC LIMIT 1");
  if (!chat) return 0;
  sqlite3_bind_text(chat.get(), 1, handle.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(chat.get(), 2, service.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(chat.get()) == SQLITE_ROW ? sqlite3_column_int64(chat.get(), 0) : 0;
}

// Records an outgoing message in the chat, as Messages does when it sends.
// Gives Messages' error number, or nothing on success.
std::optional<int> recordSent(sqlite3* db, std::int64_t chatId, const std::string& text) {
  if (chatId == 0) return -1728;  // no such chat
  static int made = 0;
  const std::int64_t date = storeNow();
  const std::string guid = "sample-peer-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++made) + "-" + std::to_string(date);
  auto message = prepare(db,
                         "INSERT INTO message (guid, text, date, is_from_me, item_type,"
                         " associated_message_type) VALUES (?1, ?2, ?3, 1, 0, 0)");
  auto join = prepare(db,
                      "INSERT INTO chat_message_join (chat_id, message_id, message_date)"
                      " VALUES (?1, ?2, ?3)");
  if (!message || !join) return -1708;
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_bind_text(message.get(), 1, guid.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(message.get(), 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(message.get(), 3, date);
  bool ok = sqlite3_step(message.get()) == SQLITE_DONE;
  sqlite3_bind_int64(join.get(), 1, chatId);
  sqlite3_bind_int64(join.get(), 2, sqlite3_last_insert_rowid(db));
  sqlite3_bind_int64(join.get(), 3, date);
  ok = ok && sqlite3_step(join.get()) == SQLITE_DONE;
  sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return ok ? std::nullopt : std::optional<int>(-1708);
}

json answerTo(const json& request, const std::string& store) {
  const std::string op = request.value("op", "");
  if (op == "permission") return {{"status", 0}};
  if (op != "event") return {{"error", {{"number", -1708}}}};  // not understood
  // The handler's name, and its parameters: the chat's GUID and the text, or
  // the handle, the service and the text.
  std::string handler;
  std::vector<std::string> values;
  const json event = request.value("event", json::object());
  for (const json& parameter : event.value("parameters", json::array())) {
    if (!parameter.is_object()) continue;
    const json& value = parameter.value("value", json());
    const auto keyword = parameter.value("keyword", 0u);
    if (keyword == 1936613741u && value.is_string()) handler = value;  // "snam"
    if (keyword == 757935405u && value.is_array()) {                   // "----"
      for (const json& item : value) {
        if (item.is_string()) values.push_back(item);
      }
    }
  }
  Db db(store);
  std::optional<int> error;
  if (handler == "sendtext" && values.size() == 2) {
    std::printf("sample peer: send to chat %s: %s\n", values[0].c_str(), values[1].c_str());
    error = recordSent(db.db, chatWithGuid(db.db, values[0]), values[1]);
  } else if (handler == "sendtoparticipant" && values.size() == 3) {
    std::printf("sample peer: send to %s on %s: %s\n", values[0].c_str(), values[1].c_str(),
                values[2].c_str());
    error = recordSent(db.db, chatOfPerson(db.db, values[0], values[1]), values[2]);
  } else {
    return {{"error", {{"number", -1721}}}};  // wrong handler or number of parameters
  }
  std::fflush(stdout);
  if (error) {
    std::printf("sample peer: error %d\n", *error);
    std::fflush(stdout);
    return {{"error", {{"number", *error}}}};
  }
  return {{"result", nullptr}};
}

// One request per connection: a JSON object and a line feed each way.
void serveOne(int connection, const std::string& store) {
  std::string line;
  char buffer[4096];
  while (line.find('\n') == std::string::npos) {
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, 5000) <= 0) return;
    ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) return;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  json request = json::parse(line.substr(0, line.find('\n')), nullptr, false);
  if (!request.is_object()) return;
  json answer;
  try {
    answer = answerTo(request, store);
  } catch (const json::exception&) {
    answer = {{"error", {{"number", -1708}}}};  // a request of an unexpected shape
  }
  std::string reply = answer.dump() + "\n";
  (void)!::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sample_peer HOME [REQUESTS]\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/Library/Messages";
  const std::string store = folder + "/chat.db";
  const std::string path = folder + "/automation.sock";
  const long requests = argc == 3 ? std::strtol(argv[2], nullptr, 10) : -1;

  if (::pipe(wakePipe) != 0) return 1;
  struct sigaction term {};
  term.sa_handler = onTerm;
  ::sigaction(SIGTERM, &term, nullptr);
  ::sigaction(SIGINT, &term, nullptr);

  // Listen under a passing name, then move the socket into place: whoever
  // sees the path can connect at once.
  const std::string passing = path + "." + std::to_string(::getpid());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (passing.size() >= sizeof address.sun_path) return 1;
  std::memcpy(address.sun_path, passing.c_str(), passing.size() + 1);
  Fd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
  ::unlink(passing.c_str());
  if (listener.fd < 0 ||
      ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd, 8) != 0 || ::rename(passing.c_str(), path.c_str()) != 0) {
    std::perror("sample peer");
    ::unlink(passing.c_str());
    return 1;
  }

  long served = 0;
  while (requests < 0 || served < requests) {
    pollfd fds[2] = {{listener.fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;  // SIGTERM or SIGINT
    Fd connection(::accept(listener.fd, nullptr, nullptr));
    if (connection.fd < 0) continue;
    serveOne(connection.fd, store);
    ++served;
  }
  ::unlink(path.c_str());
  return 0;
}
