#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge::testing {

// The skeleton of a store made from a seed, for tests that hold two ways to
// fetch against each other: a fresh folder, the store in WAL mode without
// automatic checkpoints (so that what is written after checkpointHalf()
// stays in the WAL), and the seeded draws. A test's store derives from it
// and adds its own population.
class SeededStore {
 public:
  const std::filesystem::path& file() const { return store_.file(); }

 protected:
  SeededStore(std::uint64_t seed, std::string_view schema)
      : store_(dir_ / "chat.db", schema), random_(seed) {
    store_.exec(
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; PRAGMA synchronous = OFF;");
  }

  // Copies what is written so far into the database file, leaving the rest
  // to the WAL: a store as a reader meets it between Messages' checkpoints.
  void checkpointHalf() { store_.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

  // A draw from 0 to n - 1.
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  std::int64_t anyOf(const std::vector<std::int64_t>& ids) {
    return ids[static_cast<std::size_t>(below(static_cast<int>(ids.size())))];
  }

  TempDir dir_;
  StoreFixture store_;

 private:
  std::mt19937_64 random_;
};

}  // namespace msgbridge::testing
