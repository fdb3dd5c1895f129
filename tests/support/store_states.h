#pragma once

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/store_fixture.h"

namespace msgbridge::testing {

// Ways a home's store can be, for tests of how the jobs fail.
using StoreState = std::function<void(const std::filesystem::path& home)>;

// No store at all.
inline void noStore(const std::filesystem::path&) {}

// The known layout without rows.
inline void readyStore(const std::filesystem::path& home) { StoreFixture::inHome(home); }

// A store that cannot be opened: a file where its folder should be (ENOTDIR),
// since running as root no permission can keep a file from being read.
inline void unreadableStore(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / "Library");
  std::ofstream(home / "Library/Messages");
}

// A database without the tables the jobs read.
inline void unfamiliarStore(const std::filesystem::path& home) {
  StoreFixture::inHome(home, "CREATE TABLE x (y);");
}

}  // namespace msgbridge::testing
