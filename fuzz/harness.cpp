#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "support/in_process.h"
#include "support/temp_dir.h"

namespace msgbridge::fuzzing {
namespace {

// Standard output, sent to a file once so that each reply can be read back.
int capturedOutput() {
  static const int fd = [] {
    const auto file = scratch() / "stdout";
    int opened = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (opened < 0 || ::dup2(opened, STDOUT_FILENO) < 0) std::abort();
    ::close(opened);
    return STDOUT_FILENO;
  }();
  return fd;
}

// What was written since the last take; the file is emptied for the next.
std::string takeOutput(int fd) {
  std::string out;
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) std::abort();
  return out;
}

}  // namespace

void require(bool holds) {
  if (!holds) std::abort();
}

const std::filesystem::path& scratch() {
  static const testing::TempDir dir;
  return dir.path();
}

JobRun runJob(void (*job)(const Request&), const Request& in) {
  const int out = capturedOutput();
  const std::optional<int> status = testing::runEndingJob([&] { job(in); });
  if (!status) std::abort();  // a job that returns broke its contract
  return {*status, takeOutput(out)};
}

void useHome(const std::filesystem::path& home) {
  if (::setenv("HOME", home.c_str(), 1) != 0) std::abort();
}

}  // namespace msgbridge::fuzzing
