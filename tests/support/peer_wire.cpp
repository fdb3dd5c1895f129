#include "support/peer_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace msgbridge::testing {

using platform::UniqueFd;
namespace {

// The event's parameters are told by keyword: the handler's name ("snam")
// and its list of values ("----").
constexpr std::uint32_t handlerName = 1936613741;
constexpr std::uint32_t directObject = 757935405;

// A tool that connects writes its request at once; one that does not within
// this long is hung up on, so that it cannot hold the peer.
constexpr int readTimeoutMs = 5000;

// The request up to its line feed, or all of it when the tool closes
// first; nothing when it sends nothing in time.
std::optional<std::string> readRequest(int connection) {
  std::string line;
  char buffer[4096];
  while (line.find('\n') == std::string::npos) {
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, readTimeoutMs) <= 0) return std::nullopt;
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) return line;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  return line.substr(0, line.find('\n'));
}

void answerOne(int connection, const Responder& respond) {
  const std::optional<std::string> line = readRequest(connection);
  if (!line) return;
  nlohmann::json request = nlohmann::json::parse(*line, nullptr, false);
  if (request.is_discarded()) request = *line;
  Answer answer = respond(request);
  if (!answer) return;
  *answer += '\n';
  (void)!::send(connection, answer->data(), answer->size(), MSG_NOSIGNAL);
}

}  // namespace

PeerSocket::PeerSocket(const std::filesystem::path& home)
    : path_(home / "Library/Messages/automation.sock") {
  std::filesystem::create_directories(path_.parent_path());
  const std::string passing = path_.string() + "." + std::to_string(::getpid());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (passing.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, passing.c_str(), passing.size() + 1);
  ::unlink(passing.c_str());
  listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_ ||
      ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.get(), 16) != 0 || ::rename(passing.c_str(), path_.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(passing.c_str());
    throw std::runtime_error("cannot serve " + path_.string() + ": " + why);
  }
}

PeerSocket::~PeerSocket() { ::unlink(path_.c_str()); }

void PeerSocket::serve(int stop, const Responder& respond, std::optional<long> limit) const {
  for (long served = 0; !limit || served < *limit;) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) continue;
    answerOne(connection.get(), respond);
    ++served;
  }
}

std::optional<HandlerCall> handlerCallOf(const nlohmann::json& request) {
  HandlerCall call;
  bool named = false;
  try {
    if (request.at("op") != "event") return std::nullopt;
    for (const nlohmann::json& parameter : request.at("event").at("parameters")) {
      const nlohmann::json& value = parameter.at("value");
      if (parameter.at("keyword") == handlerName) {
        call.handler = value.get<std::string>();
        named = true;
      } else if (parameter.at("keyword") == directObject) {
        call.parameters = value.get<std::vector<std::string>>();
      }
    }
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // not an event of the shape the tool sends
  }
  if (!named) return std::nullopt;
  return call;
}

}  // namespace msgbridge::testing
