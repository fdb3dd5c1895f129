#include "support/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <stdexcept>

#include "platform/unique_fd.h"
#include "support/run_record.h"

extern char** environ;

namespace msgbridge::testing {
namespace {

using Clock = std::chrono::steady_clock;

using platform::UniqueFd;

// Only the ends the tool is given may reach it, and no end may reach a tool
// that another thread starts meanwhile: a write end held open there would keep
// this run's reader waiting for that tool to end.
struct Pipe {
  UniqueFd read, write;
  Pipe() {
    int fds[2];
#ifdef __APPLE__
    // No pipe2 on macOS: the ends are marked one call later, and the gap is
    // closed where tools start (startFlags).
    const int made = ::pipe(fds);
    if (made == 0) {
      for (int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
#else
    const int made = ::pipe2(fds, O_CLOEXEC);
#endif
    if (made != 0) throw std::runtime_error("pipe failed");
    read = UniqueFd(fds[0]);
    write = UniqueFd(fds[1]);
  }
};

// How tools are started. On macOS a tool inherits only the descriptors its
// file actions name, whatever another thread opened meanwhile.
short startFlags() {
#ifdef __APPLE__
  return POSIX_SPAWN_CLOEXEC_DEFAULT;
#else
  return 0;
#endif
}

std::vector<std::string> environmentWithHome(const std::filesystem::path& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "HOME=", 5) != 0 && std::strncmp(*entry, "CFFIXED_USER_HOME=", 18) != 0) {
      env.emplace_back(*entry);
    }
  }
  env.push_back("HOME=" + home.string());
  // macOS reads the home folder from here rather than from HOME.
  env.push_back("CFFIXED_USER_HOME=" + home.string());
  return env;
}

// Starts the command with the home, its descriptors as the actions set
// them up (which it then destroys); posix_spawn's result.
int spawnWith(posix_spawn_file_actions_t& actions, std::vector<std::string> command,
              const std::filesystem::path& home, pid_t& pid) {
  std::vector<char*> argv;
  for (auto& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = environmentWithHome(home);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, startFlags());
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& args, std::string_view input,
                const std::filesystem::path& home, RunOptions options) {
  // A tool that ends without reading its input must not take the test with it.
  static const bool ignoringSigpipe = (::signal(SIGPIPE, SIG_IGN), true);
  (void)ignoringSigpipe;
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
  if (options.output == Output::full) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);

  std::vector<std::string> command = options.prefix;
  const std::string tool = options.tool.empty() ? MSGBRIDGE_TOOL : options.tool.string();
  command.push_back(tool);
  command.insert(command.end(), args.begin(), args.end());
  const auto started = Clock::now();
  pid_t pid = -1;
  const int spawned = spawnWith(actions, command, home, pid);
  in.read.reset();
  out.write.reset();
  err.write.reset();
  if (spawned != 0) throw std::runtime_error("cannot start " + tool);

  ToolRun run;
  std::size_t written = 0;
  if (options.input == Input::written) {
    ::fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
    if (input.empty()) in.write.reset();
  }
  const auto deadline = started + options.limit;
  bool killed = false;
  while (out.read || err.read) {
    pollfd fds[3];
    nfds_t count = 0;
    auto watch = [&](const UniqueFd& fd, short events) {
      if (fd) fds[count++] = {fd.get(), events, 0};
    };
    watch(out.read, POLLIN);
    watch(err.read, POLLIN);
    if (options.input == Input::written) watch(in.write, POLLOUT);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, count, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write.get()) {
        ssize_t wrote = ::write(in.write.get(), input.data() + written, input.size() - written);
        if (wrote > 0) written += static_cast<std::size_t>(wrote);
        if (wrote < 0 || written == input.size()) in.write.reset();
        continue;
      }
      char buffer[65536];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      const bool fromOut = fds[i].fd == out.read.get();
      if (got > 0) {
        (fromOut ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        (fromOut ? out.read : err.read).reset();
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  if (killed) {
    run.status = -1;
  } else if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.status = 128 + WTERMSIG(status);
  }
  recordRun(args, run);
  return run;
}

struct RunningTool::Ends {
  UniqueFd out;
};

RunningTool::RunningTool(const std::vector<std::string>& args, std::string_view input,
                         const std::filesystem::path& home)
    : ends_(std::make_unique<Ends>()), args_(args) {
  static const bool ignoringSigpipe = (::signal(SIGPIPE, SIG_IGN), true);
  (void)ignoringSigpipe;
  Pipe in, out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> command{MSGBRIDGE_TOOL};
  command.insert(command.end(), args.begin(), args.end());
  const int spawned = spawnWith(actions, command, home, pid_);
  in.read.reset();
  out.write.reset();
  if (spawned != 0) throw std::runtime_error("cannot start the tool");
  // A request is small: the pipe takes it whole.
  if (::write(in.write.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("the request did not reach the tool");
  }
  in.write.reset();
  ends_->out = std::move(out.read);
}

RunningTool::~RunningTool() {
  if (wait(std::chrono::milliseconds(0)) == -1) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

std::optional<std::string> RunningTool::line(std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  for (;;) {
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      written_ += line + "\n";
      return line;
    }
    if (!ends_->out) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{ends_->out.get(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(ends_->out.get(), buffer, sizeof buffer);
    if (got <= 0) {
      ends_->out.reset();
    } else {
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }
}

void RunningTool::signal(int number) { ::kill(pid_, number); }

void RunningTool::closeOutput() { ends_->out.reset(); }

int RunningTool::wait(std::chrono::milliseconds time) {
  if (status_ != -1) return status_;
  const auto deadline = Clock::now() + time;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // What it wrote is checked against the protocol with every other run.
      while (line(std::chrono::milliseconds(0))) {
      }
      // A run killed here says nothing of the protocol: it is not recorded.
      ToolRun run;
      run.status = WIFEXITED(status) ? status_ : -1;
      run.out = written_ + pending_;
      recordRun(args_, run);
      return status_;
    }
    if (Clock::now() >= deadline) return -1;
    ::usleep(2000);
  }
}

std::vector<ToolRun> sideBySide(const std::vector<std::function<ToolRun()>>& runs) {
  std::vector<std::future<ToolRun>> started;
  for (const auto& run : runs) started.push_back(std::async(std::launch::async, run));
  std::vector<ToolRun> done;
  for (auto& run : started) done.push_back(run.get());
  return done;
}

}  // namespace msgbridge::testing
