#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace msgbridge::testing {

// One entry of a folder tree as it stood: its kind, size, modification time
// and, for a regular file, its bytes.
struct TreeEntry {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::uintmax_t size = 0;
  std::int64_t modifiedNs = 0;
  std::string bytes;

  bool operator==(const TreeEntry&) const = default;
};

// Every entry under a folder, the folder itself included (as "."), by path
// relative to it. Symbolic links are recorded, not followed. A folder's
// modification time changes when an entry is made or removed in it, so a
// file made and removed again during a run shows too.
using TreeSnapshot = std::map<std::string, TreeEntry>;

TreeSnapshot snapshotTree(const std::filesystem::path& root);

// What differs between two snapshots, one line a path: "added P",
// "removed P", or "changed P:" and what changed; empty when nothing did.
std::vector<std::string> treeChanges(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace msgbridge::testing
