#include "store/attachment_path.h"

#include <system_error>

namespace msgbridge {
namespace fs = std::filesystem;
namespace {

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
fs::path messagesFolder(const fs::path& home) {
  return (home / "Library" / "Messages").lexically_normal();
}

}  // namespace

std::optional<fs::path> attachmentPath(std::string_view filename, const fs::path& home) {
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
  if (!strictlyInside(path, messagesFolder(home))) return std::nullopt;
  return path;
}

AtPath lookAt(const fs::path& path, const fs::path& home) {
  // weakly_canonical follows the links of the part of a path that exists and
  // normalises the rest: a link anywhere on the way counts, the file's own
  // included, and both sides are resolved alike (macOS keeps temporary and
  // some home folders behind /var -> /private/var).
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(messagesFolder(home), error);
  if (error) return AtPath::leadsOut;
  const fs::path real = fs::weakly_canonical(path, error);
  if (error || !strictlyInside(real, folder)) return AtPath::leadsOut;
  // stat, which follows the link the file may be: what a host would open.
  const fs::file_status status = fs::status(path, error);
  return fs::is_regular_file(status) ? AtPath::file : AtPath::noFile;
}

}  // namespace msgbridge
