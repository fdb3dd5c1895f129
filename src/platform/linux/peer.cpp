#include "platform/linux/peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/home.h"
#include "platform/unique_fd.h"

namespace msgbridge::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A well-behaved answer is a few bytes; past this the peer is not answering.
constexpr std::size_t longestAnswer = 1 << 20;

// Waits until the socket is ready for the events or the deadline has passed.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Connects to the peer and checks that it runs under this process's user id;
// any other peer counts as absent.
UniqueFd connectToPeer(Clock::time_point deadline) {
  std::string path = homeDirectory() + "/Library/Messages/automation.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return {};
  // A peer whose backlog is full refuses with EAGAIN until it accepts again.
  while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EAGAIN && errno != EINTR) return {};
    if (Clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      peer.uid != ::geteuid()) {
    return {};
  }
  return socket;
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!waitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Reads up to the first line feed; a peer that closes after its object
// without one has still answered.
std::optional<std::string> receiveLine(int fd, Clock::time_point deadline) {
  std::string line;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      line.append(buffer, static_cast<std::size_t>(got));
      if (auto feed = line.find('\n'); feed != std::string::npos) return line.substr(0, feed);
      if (line.size() > longestAnswer) return std::nullopt;
    } else if (got == 0) {
      return line;
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!waitFor(fd, POLLIN, deadline)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace

std::optional<nlohmann::json> askPeer(const nlohmann::json& request,
                                      std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  UniqueFd socket = connectToPeer(deadline);
  if (!socket) return std::nullopt;

  std::string message;
  try {
    message = request.dump() + "\n";
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a text that is not UTF-8 cannot be sent
  }
  if (!sendAll(socket.get(), message, deadline)) return std::nullopt;

  std::optional<std::string> line = receiveLine(socket.get(), deadline);
  if (!line) return std::nullopt;
  nlohmann::json answer = nlohmann::json::parse(*line, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded()) return std::nullopt;
  return answer;
}

}  // namespace msgbridge::platform
