#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <unistd.h>

#include <utility>

namespace msgbridge::platform {

// Owns a POSIX file descriptor and closes it once, when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);  // the result says nothing the caller could act on
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace msgbridge::platform
