#include "support/run_record.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace msgbridge::testing {
namespace {

constexpr std::array<std::string_view, 6> jobs = {"check", "recent", "threads", "read", "send",
                                                  "watch"};

}  // namespace

std::optional<std::filesystem::path> runRecordFolder() {
  const char* folder = std::getenv("MSGBRIDGE_RECORD_RUNS");
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return std::filesystem::path(folder);
}

void recordRun(const std::vector<std::string>& args, const ToolRun& run) {
  const std::optional<std::filesystem::path> folder = runRecordFolder();
  if (!folder || args.size() != 1 || run.status < 0) return;
  if (std::find(jobs.begin(), jobs.end(), args.front()) == jobs.end()) return;
  // Runs side by side on threads, and test processes side by side, each
  // name a file of their own.
  static std::atomic<unsigned> count{0};
  const std::string name = args.front() + "." + std::to_string(run.status) + "." +
                           std::to_string(::getpid()) + "-" + std::to_string(count++) + ".out";
  std::filesystem::create_directories(*folder);
  std::ofstream file(*folder / name, std::ios::binary);
  file.write(run.out.data(), static_cast<std::streamsize>(run.out.size()));
  if (!file.flush()) throw std::runtime_error("cannot record a run in " + folder->string());
}

}  // namespace msgbridge::testing
