#pragma once

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"
#include "support/peer_wire.h"

namespace msgbridge::testing {

// A test-only automation peer: a thread serving the socket the tool looks
// for under a home folder. It records every request and answers each as the
// test's function says. Tests of the wire use it as it is; MessagesPeer
// plays the Messages app over it.
class TestPeer {
 public:
  TestPeer(const std::filesystem::path& home, Responder respond);
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  ~TestPeer();

  // The requests received so far, parsed (a request that is not JSON is
  // recorded as a string holding its raw line).
  std::vector<nlohmann::json> requests() const;

 private:
  PeerSocket socket_;
  Responder respond_;
  platform::UniqueFd wakeRead_, wakeWrite_;  // written to stop the thread
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> requests_;
  std::thread thread_;  // last: it serves once everything else is in place
};

}  // namespace msgbridge::testing
