#include "support/test_peer.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace msgbridge::testing {

TestPeer::TestPeer(const std::filesystem::path& home, Responder respond)
    : socket_(home), respond_(std::move(respond)) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the wake pipe");
  wakeRead_ = platform::UniqueFd(wake[0]);
  wakeWrite_ = platform::UniqueFd(wake[1]);
  thread_ = std::thread([this] {
    socket_.serve(wakeRead_.get(), [this](const nlohmann::json& request) {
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
  (void)!::write(wakeWrite_.get(), &byte, 1);
  thread_.join();
}

std::vector<nlohmann::json> TestPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace msgbridge::testing
