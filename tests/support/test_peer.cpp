#include "support/test_peer.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace msgbridge::testing {

TestPeer::TestPeer(const std::filesystem::path& home, Responder respond)
    : socket_(home), respond_(std::move(respond)) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the wake pipe");
  thread_ = std::thread([this] {
    socket_.serve(wake_[0], [this](const nlohmann::json& request) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      return respond_(request);
    });
  });
}

TestPeer::~TestPeer() {
  char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::vector<nlohmann::json> TestPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace msgbridge::testing
