#include "app/reply.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/stop.h"

namespace msgbridge {
namespace {

// Status 1 tells the host that no reply reached it.
constexpr int unwritten = 1;

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> serialise(const Reply& reply) {
  try {
    return reply.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

void answer(const Reply& reply) {
  std::optional<std::string> bytes = serialise(reply);
  if (!bytes) end(unwritten);
  // A host that closed its end must see status 1, not a death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  end(writeAll(STDOUT_FILENO, *bytes) ? 0 : unwritten);
}

bool writeLine(const Reply& reply) {
  std::optional<std::string> bytes = serialise(reply);
  if (!bytes) return false;
  *bytes += '\n';
  std::signal(SIGPIPE, SIG_IGN);
  return writeAll(STDOUT_FILENO, *bytes);
}

}  // namespace msgbridge
