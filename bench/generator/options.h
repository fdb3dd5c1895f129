#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace msgbridge::bench {

// What to generate, from the command line.
struct Options {
  std::filesystem::path home;
  std::int64_t messages = 50000;
  std::int64_t chats = 3000;
  std::int64_t contacts = 3000;
  std::int64_t walMessages = 50;
  std::uint64_t seed = 1;
  std::int64_t now = 0;  // Unix seconds
  bool quiet = false;
};

// Reads the command line; prints the usage and exits on --help and on a
// mistake.
Options parse(int argc, char** argv);

// Ends the run: prints what went wrong and exits with status 1.
[[noreturn]] void fail(const std::string& what);

}  // namespace msgbridge::bench
