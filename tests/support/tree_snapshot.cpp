#include "support/tree_snapshot.h"

#include <sys/stat.h>

#include <stdexcept>

#include "support/files.h"

namespace msgbridge::testing {
namespace {

TreeEntry entryOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
  TreeEntry entry;
  entry.type = std::filesystem::symlink_status(path).type();
  entry.size = static_cast<std::uintmax_t>(status.st_size);
#ifdef __APPLE__
  const timespec& modified = status.st_mtimespec;
#else
  const timespec& modified = status.st_mtim;
#endif
  entry.modifiedNs = std::int64_t{modified.tv_sec} * 1000000000 + modified.tv_nsec;
  if (entry.type == std::filesystem::file_type::regular) entry.bytes = fileContents(path);
  return entry;
}

}  // namespace

TreeSnapshot snapshotTree(const std::filesystem::path& root) {
  TreeSnapshot snapshot;
  snapshot["."] = entryOf(root);
  for (const auto& found : std::filesystem::recursive_directory_iterator(root)) {
    snapshot[std::filesystem::relative(found.path(), root).string()] = entryOf(found.path());
  }
  return snapshot;
}

std::vector<std::string> treeChanges(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> changes;
  for (const auto& [path, entry] : before) {
    auto now = after.find(path);
    if (now == after.end()) {
      changes.push_back("removed " + path);
      continue;
    }
    if (now->second == entry) continue;
    std::string what = "changed " + path + ":";
    if (now->second.type != entry.type) what += " kind";
    if (now->second.size != entry.size) {
      what += " size " + std::to_string(entry.size) + " -> " + std::to_string(now->second.size);
    }
    if (now->second.modifiedNs != entry.modifiedNs) what += " modification time";
    if (now->second.bytes != entry.bytes) what += " bytes";
    changes.push_back(what);
  }
  for (const auto& [path, entry] : after) {
    if (!before.contains(path)) changes.push_back("added " + path);
  }
  return changes;
}

}  // namespace msgbridge::testing
