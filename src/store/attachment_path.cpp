#include "store/attachment_path.h"

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <utility>
#include <vector>

namespace msgbridge {
namespace fs = std::filesystem;
namespace {

// As many links as Linux follows for one path before ELOOP (MAXSYMLINKS;
// macOS stops at 32): a host's own open fails past its kernel's bound.
constexpr int maxLinks = 40;

// Whether the path has every component of the folder and at least one more
// that names something. A lexically normal folder path ends with an empty
// component ("a/b/"), which names nothing: "<folder>/" is the folder itself.
bool strictlyInside(const fs::path& path, const fs::path& folder) {
  auto at = path.begin();
  for (const fs::path& part : folder) {
    if (part.empty()) continue;
    if (at == path.end() || *at != part) return false;
    ++at;
  }
  for (; at != path.end(); ++at) {
    if (!at->empty()) return true;
  }
  return false;
}

// The home's Messages folder, lexically normal.
fs::path givenFolder(const fs::path& home) {
  return (home / "Library" / "Messages").lexically_normal();
}

// Where the absolute path leads with every symbolic link on the way followed,
// dangling ones too. weakly_canonical and realpath stop at the first
// component that does not exist and take the rest as text, so a link to a
// file outside that is not made yet reads as a path inside, and a host opens
// the outside file once it is made. This walks the path as the kernel does,
// one component at a time, a link's target put in its place. Below a
// missing component nothing exists, so nothing can be a link, and the
// components are taken by the text until a ".." climbs back out of it.
// Nothing after more than maxLinks links, or when a look-up fails other
// than by a component not existing (a folder it may not search, a file
// used as a folder): what the tool cannot see could lead anywhere.
std::optional<fs::path> followed(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  fs::path real = path.root_path();
  std::vector<fs::path> left;  // the components still to walk, the next one last
  const auto walkNext = [&left](const fs::path& relative) {
    const std::size_t start = left.size();
    for (const fs::path& part : relative) {
      if (!part.empty()) left.push_back(part);
    }
    std::reverse(left.begin() + static_cast<std::ptrdiff_t>(start), left.end());
  };
  walkNext(path.relative_path());
  int links = 0;
  std::size_t missing = 0;  // the components of real from the first missing one on
  while (!left.empty()) {
    const fs::path part = std::move(left.back());
    left.pop_back();
    if (part == ".") continue;
    if (part == "..") {  // real has no links, so its parent is the one the kernel climbs to
      real = real.parent_path();
      if (missing > 0) --missing;
      continue;
    }
    fs::path next = real / part;
    if (missing > 0) {
      ++missing;
    } else {
      std::error_code error;
      const fs::file_status status = fs::symlink_status(next, error);
      if (error == std::errc::no_such_file_or_directory) {
        missing = 1;
      } else if (error) {
        return std::nullopt;
      } else if (fs::is_symlink(status)) {
        if (++links > maxLinks) return std::nullopt;
        const fs::path target = fs::read_symlink(next, error);
        if (error) return std::nullopt;
        if (target.is_absolute()) real = target.root_path();
        walkNext(target.relative_path());
        continue;
      }
    }
    real = std::move(next);
  }
  return real;
}

}  // namespace

MessagesFolder messagesFolderOf(const fs::path& home) {
  if (!home.is_absolute()) return {.home = home, .real = std::nullopt};
  return {.home = home, .real = followed(givenFolder(home))};
}

std::optional<fs::path> attachmentPath(std::string_view filename, const MessagesFolder& folder) {
  const fs::path& home = folder.home;
  if (!home.is_absolute()) return std::nullopt;
  fs::path path;
  if (filename == "~") {
    path = home;
  } else if (filename.starts_with("~/")) {
    // The rest is appended as a relative path even where it begins with more
    // slashes: "~//x" is still in the home.
    path = home / fs::path(filename.substr(2)).relative_path();
  } else {
    path = fs::path(filename);
  }
  if (!path.is_absolute()) return std::nullopt;
  path = path.lexically_normal();
  // Either name of the folder: Messages may have stored the real path of a
  // home reached through a link. Only the look decides where it leads.
  if (strictlyInside(path, givenFolder(home))) return path;
  if (folder.real && strictlyInside(path, *folder.real)) return path;
  return std::nullopt;
}

AtPath lookAt(const fs::path& path, const MessagesFolder& folder) {
  // Both sides have every link followed alike, so a home behind a link
  // still holds its files, and a link on the way counts wherever it is.
  if (!folder.real) return AtPath::leadsOut;
  const std::optional<fs::path> real = followed(path);
  if (!real || !strictlyInside(*real, *folder.real)) return AtPath::leadsOut;
  // Where the path leads has no links left: stat there is what a host opens.
  std::error_code error;
  const fs::file_status status = fs::status(*real, error);
  return fs::is_regular_file(status) ? AtPath::file : AtPath::noFile;
}

}  // namespace msgbridge
