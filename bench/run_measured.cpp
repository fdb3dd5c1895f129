// Runs one command the way the host runs the tool (stdin from a file, stdout
// to a file) and prints its wall time and peak resident memory, so that the
// tool and its floor are measured by the same hand.
//
//   msgbridge_run_measured [-i IN] [-o OUT] [-e ERR] -- COMMAND [ARG...]
//
// Prints one line: "<wall microseconds> <peak RSS KiB> <exit status>", the
// status being 128 + the signal for a command killed by one.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

extern char** environ;

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: msgbridge_run_measured [-i IN] [-o OUT] [-e ERR] -- COMMAND [ARG...]\n");
  std::exit(2);
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

}  // namespace

int main(int argc, char** argv) {
  std::string in = "/dev/null", out = "/dev/null", err;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) usage();
    if (arg == "-i") {
      in = argv[++i];
    } else if (arg == "-o") {
      out = argv[++i];
    } else if (arg == "-e") {
      err = argv[++i];
    } else {
      usage();
    }
  }
  if (i >= argc) usage();

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err.empty()) {
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
  }

  timespec start{}, stop{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[i], &files.actions, nullptr, argv + i, environ);
  if (spawned != 0) {
    std::fprintf(stderr, "run_measured: cannot run %s: %s\n", argv[i], std::strerror(spawned));
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("run_measured: wait4");
      return 127;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &stop);

#ifdef __APPLE__
  long rssKiB = usage.ru_maxrss / 1024;  // bytes there
#else
  long rssKiB = usage.ru_maxrss;  // KiB on Linux
#endif
  int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.0f %ld %d\n", (seconds(stop) - seconds(start)) * 1e6, rssKiB, exitStatus);
  return 0;
}
