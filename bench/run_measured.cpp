// Runs one command the way the host runs the tool (stdin from a file, stdout
// to a file) and prints its wall time and peak resident memory, so that the
// tool and its floor are measured by the same hand.
//
//   msgbridge_run_measured [-i IN] [-o OUT] [-e ERR] [-p PROBE] -- COMMAND [ARG...]
//
// Prints one line: "<wall microseconds> <peak RSS KiB> <exit status>", the
// status being 128 + the signal for a command killed by one. With -p, the
// memory probe library (memory_probe.cpp) is preloaded into the command, and
// the line goes on with "<private KiB> <file KiB>": the largest RssAnon and
// RssFile it sampled, -1 when it sampled nothing. The probe's own loading
// costs a little time: measure time without it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: msgbridge_run_measured [-i IN] [-o OUT] [-e ERR] [-p PROBE] -- COMMAND [ARG...]\n");
  std::exit(2);
}

// The environment of the command, with the probe preloaded and told where
// to write; the strings live as long as the vector.
struct ProbedEnvironment {
  std::vector<std::string> strings;
  std::vector<char*> pointers;

  ProbedEnvironment(const std::string& probe, const std::string& samples) {
    std::string preload = "LD_PRELOAD=" + probe;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry(*e);
      if (entry.starts_with("LD_PRELOAD=")) {
        preload += ":" + std::string(entry.substr(11));
      } else if (!entry.starts_with("MSGBRIDGE_MEMORY_PROBE=")) {
        strings.emplace_back(entry);
      }
    }
    strings.push_back(preload);
    strings.push_back("MSGBRIDGE_MEMORY_PROBE=" + samples);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
};

// The largest of each column of the probe's samples.
std::pair<long, long> largestSamples(const std::string& samples) {
  long anon = -1, file = -1;
  if (std::FILE* in = std::fopen(samples.c_str(), "r")) {
    long a = 0, f = 0;
    while (std::fscanf(in, "%ld %ld", &a, &f) == 2) {
      anon = std::max(anon, a);
      file = std::max(file, f);
    }
    std::fclose(in);
  }
  return {anon, file};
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
  std::string in = "/dev/null", out = "/dev/null", err, probe;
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
    } else if (arg == "-p") {
      probe = argv[++i];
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

  std::string samples;
  std::optional<ProbedEnvironment> probed;
  if (!probe.empty()) {
    char name[] = "/tmp/msgbridge-probe-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
      std::perror("run_measured: mkstemp");
      return 127;
    }
    close(fd);
    samples = name;
    probed.emplace(probe, samples);
  }

  timespec start{}, stop{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[i], &files.actions, nullptr, argv + i,
                             probed ? probed->pointers.data() : environ);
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
  std::printf("%.0f %ld %d", (seconds(stop) - seconds(start)) * 1e6, rssKiB, exitStatus);
  if (!samples.empty()) {
    auto [anon, file] = largestSamples(samples);
    std::remove(samples.c_str());
    std::printf(" %ld %ld", anon, file);
  }
  std::printf("\n");
  return 0;
}
