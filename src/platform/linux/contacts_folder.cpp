#include "platform/linux/contacts_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

#include "platform/contacts.h"
#include "platform/home.h"
#include "platform/unique_fd.h"

namespace msgbridge::platform {
namespace {

namespace fs = std::filesystem;

// The whole file, or nothing when it cannot be read to its end. Opened
// relative to the folder, which spares the kernel the walk down the path.
// A regular file gives fewer bytes than asked only at its end, which saves
// a read per file: the folder can hold thousands.
std::optional<std::string> fileText(int folder, const std::string& name) {
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) return text;
    } else if (got == 0) {
      return text;
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

}  // namespace

std::optional<fs::path> contactsFolder() {
  std::string home = homeDirectory();
  if (home.empty()) return std::nullopt;
  return fs::path(home) / ".local/share/contacts";
}

int folderStatus(const std::optional<fs::path>& folder) {
  if (!folder) return contactsAuthorization::notDetermined;
  struct stat info{};
  if (::stat(folder->c_str(), &info) != 0) {
    // ENOTDIR: a file stands where a parent folder should be.
    return errno == ENOENT || errno == ENOTDIR ? contactsAuthorization::notDetermined
                                               : contactsAuthorization::denied;
  }
  std::error_code error;
  fs::directory_iterator listing(*folder, error);
  return error ? contactsAuthorization::denied : contactsAuthorization::authorized;
}

std::vector<Card> readCards(const std::optional<fs::path>& folder) {
  std::vector<Card> cards;
  if (!folder) return cards;
  UniqueFd listed(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed) return cards;
  // The names alone, as plain text: paths split themselves into parts, which
  // thousands of comparisons in the sort would do again and again.
  std::vector<std::string> files;
  std::error_code error;
  for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
    // Only regular files: a pipe or device would block or never end.
    std::error_code ignored;
    if (it->path().extension() == ".vcf" && it->is_regular_file(ignored)) {
      files.push_back(it->path().filename().native());
    }
  }
  // Byte order of the names, whatever the locale.
  std::ranges::sort(files);
  for (const std::string& file : files) {
    std::optional<std::string> text = fileText(listed.get(), file);
    if (!text) continue;
    std::ranges::move(parseCards(*text), std::back_inserter(cards));
  }
  return cards;
}

}  // namespace msgbridge::platform
