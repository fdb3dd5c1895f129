#include "support/installation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace msgbridge::testing {

std::filesystem::path installInto(const std::filesystem::path& prefix) {
  std::vector<std::string> args = {MSGBRIDGE_CMAKE, "--install", MSGBRIDGE_BUILD_DIR, "--prefix",
                                   prefix.string(), "--config",  MSGBRIDGE_CONFIG};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // What was installed is of no interest; why it failed, on standard error, is.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " MSGBRIDGE_CMAKE);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("cmake --install into " + prefix.string() + " failed");
  }
  return prefix / MSGBRIDGE_INSTALL_BINDIR / "msgbridge";
}

std::filesystem::path installedProtocol(const std::filesystem::path& prefix) {
  return prefix / MSGBRIDGE_INSTALL_DATADIR / "msgbridge";
}

}  // namespace msgbridge::testing
