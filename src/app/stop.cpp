#include "app/stop.h"

#include <cstdlib>

namespace msgbridge {
namespace {

[[noreturn]] void exitProcess(int status) { std::exit(status); }

Ending ending = exitProcess;

}  // namespace

void replaceEnding(Ending replacement) { ending = replacement ? replacement : exitProcess; }

void end(int status) {
  ending(status);
  std::abort();  // a replacement that returned broke its contract
}

void stop(Stop why) { end(static_cast<int>(why)); }

}  // namespace msgbridge
