// Writes a benchmark home: a Messages store shaped like a heavy user's, a
// contacts folder whose cards match many of its conversations, and a
// manifest naming the conversations the benchmarks ask for. Deterministic for
// a seed and a "now": the same options give the same bytes of content.

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "generator.h"
#include "options.h"

namespace msgbridge::bench {

void Generator::run() {
  auto started = Clock::now();
  if (!o_.quiet) {
    std::printf("generating %lld messages in %zu chats, seed %llu, now %lld, into %s\n",
                static_cast<long long>(o_.messages), static_cast<std::size_t>(o_.chats),
                static_cast<unsigned long long>(o_.seed), static_cast<long long>(o_.now),
                o_.home.c_str());
  }
  auto step = Clock::now();
  makeChats();
  planMessages();
  phase("planning", step);
  writeStore();
  step = Clock::now();
  writeContacts();
  writeManifest();
  phase("contacts and manifest", step);
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::error_code ignored;
  auto size = [&](const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path, ignored)) / 1048576.0;
  };
  std::printf("generated %lld messages in %.2f s (store %.1f MiB, WAL %.1f MiB)\n",
              static_cast<long long>(o_.messages), seconds, size(store_.string()),
              size(store_.string() + "-wal"));
}

void Generator::phase(const char* what, Clock::time_point since) const {
  if (o_.quiet) return;
  std::printf("  %-34s %8.2f s\n", what,
              std::chrono::duration<double>(Clock::now() - since).count());
  std::fflush(stdout);
}

}  // namespace msgbridge::bench

int main(int argc, char** argv) {
  using namespace msgbridge::bench;
  const Options options = parse(argc, argv);
  try {
    Generator(options).run();
  } catch (const std::exception& error) {  // a failed SQLite call or file operation
    fail(error.what());
  }
  return 0;
}
