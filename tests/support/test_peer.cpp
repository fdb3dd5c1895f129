#include "support/test_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace msgbridge::testing {

TestPeer::TestPeer(const std::filesystem::path& home, Answer answer)
    : path_(home / "Library/Messages/automation.sock"), answer_(std::move(answer)) {
  std::filesystem::create_directories(path_.parent_path());
  std::filesystem::remove(path_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = path_.string();
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
      ::listen(listener_, 16) || ::pipe2(wake_, O_CLOEXEC)) {
    throw std::runtime_error("cannot serve " + path);
  }
  thread_ = std::thread([this] { serve(); });
}

TestPeer::~TestPeer() {
  char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

TestPeer::Answer TestPeer::always(std::string line) {
  return [line = std::move(line)](const nlohmann::json&) { return line; };
}

std::vector<nlohmann::json> TestPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TestPeer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

void TestPeer::handle(int connection) {
  std::string line;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
    if (line.find('\n') != std::string::npos) break;
  }
  if (auto feed = line.find('\n'); feed != std::string::npos) line.resize(feed);
  nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (request.is_discarded()) request = line;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  std::optional<std::string> reply = answer_(request);
  if (!reply) return;
  *reply += '\n';
  (void)!::send(connection, reply->data(), reply->size(), MSG_NOSIGNAL);
}

}  // namespace msgbridge::testing
