#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

namespace msgbridge::testing {
namespace {

bool (*testFailing)() = nullptr;

}  // namespace

void TempDir::keepWhen(bool (*failing)()) { testFailing = failing; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "msgbridge-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  if (testFailing != nullptr && testFailing()) {
    std::fprintf(stderr, "kept for a look: %s\n", path_.c_str());
    return;
  }
  std::error_code ignored;
  // Tests may leave folders without permissions; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace msgbridge::testing
