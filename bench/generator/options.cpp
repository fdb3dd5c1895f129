#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "generator.h"

namespace msgbridge::bench {
namespace {

void usage(FILE* to) {
  std::fprintf(to,
               "usage: msgbridge_generate_store --home DIR [options]\n"
               "Writes DIR/Library/Messages/chat.db (WAL mode), a few of its attachments' files\n"
               "under DIR/Library/Messages/Attachments, DIR/.local/share/contacts/*.vcf and\n"
               "DIR/bench-manifest.txt; DIR's earlier store, files and cards are replaced.\n"
               "  --messages N      messages in the store (default 50000; up to 1000000 and more)\n"
               "  --chats N         conversations, 15%% of them groups (default 3000)\n"
               "  --contacts N      contact cards (default 3000)\n"
               "  --wal-messages N  newest messages left in the write-ahead log (default 50,\n"
               "                    about the 1000 pages at which SQLite checkpoints)\n"
               "  --seed N          the seed (default 1)\n"
               "  --now SECONDS     Unix time the store ends at (default: the current time)\n"
               "  --quiet           print only the total time\n");
}

}  // namespace

Options parse(int argc, char** argv) {
  Options o;
  o.now = static_cast<std::int64_t>(std::time(nullptr));
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(std::string(arg) + " needs a value");
      return argv[++i];
    };
    auto number = [&]() -> std::int64_t {
      std::string text = value();
      char* end = nullptr;
      long long n = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || n < 0) fail("not a number: " + text);
      return n;
    };
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      std::exit(0);
    } else if (arg == "--home") {
      o.home = value();
    } else if (arg == "--messages") {
      o.messages = number();
    } else if (arg == "--chats") {
      o.chats = number();
    } else if (arg == "--contacts") {
      o.contacts = number();
    } else if (arg == "--wal-messages") {
      o.walMessages = number();
    } else if (arg == "--seed") {
      o.seed = static_cast<std::uint64_t>(number());
    } else if (arg == "--now") {
      o.now = number();
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else {
      usage(stderr);
      std::exit(2);
    }
  }
  if (o.home.empty()) {
    usage(stderr);
    std::exit(2);
  }
  if (o.messages < 100) fail("--messages must be at least 100");
  // Every conversation gets messages; small stores get fewer conversations.
  o.chats = std::clamp<std::int64_t>(o.chats, 10, std::max<std::int64_t>(10, o.messages / 10));
  o.walMessages = std::min(o.walMessages, o.messages / 2);
  if (o.now <= appleEpoch + 9 * 365 * day) fail("--now lies before 2010");
  return o;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "generate: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace msgbridge::bench
