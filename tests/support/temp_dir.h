#pragma once

#include <filesystem>

namespace msgbridge::testing {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes, unless it goes while a failing
// test runs: then it stays for a look, and its path is written to standard
// error.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Tells whether the running test has failed; the tests' main sets it.
  // Without it (fuzzers, benchmarks) every folder goes.
  static void keepWhen(bool (*failing)());

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

}  // namespace msgbridge::testing
