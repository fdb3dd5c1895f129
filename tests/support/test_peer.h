#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace msgbridge::testing {

// A test-only automation peer: a thread serving the socket the tool looks
// for under a home folder, playing the Messages app. It records every
// request and answers each with what the test's function gives: the answer
// line (a line feed is added), or nothing to close without answering.
class TestPeer {
 public:
  using Answer = std::function<std::optional<std::string>(const nlohmann::json& request)>;

  TestPeer(const std::filesystem::path& home, Answer answer);
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  ~TestPeer();

  // Answers every request with the same line.
  static Answer always(std::string line);

  // The requests received so far, parsed (a request that is not JSON is
  // recorded as a string holding its raw line).
  std::vector<nlohmann::json> requests() const;

  const std::filesystem::path& socketPath() const { return path_; }

 private:
  void serve();
  void handle(int connection);

  std::filesystem::path path_;
  Answer answer_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> requests_;
  std::thread thread_;
};

}  // namespace msgbridge::testing
