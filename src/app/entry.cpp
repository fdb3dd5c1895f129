#include "app/entry.h"

#include <string_view>

#include "app/check.h"
#include "app/request.h"
#include "app/stop.h"
#include "jobs/jobs.h"

namespace msgbridge {

void run(int argc, char** argv) {
  // Exactly one argument names the job; none, or more than one, names none.
  std::string_view command = argc == 2 ? argv[1] : "";

  if (command == "check") checkJob();
  if (command == "recent") recentJob(readInput());
  if (command == "threads") threadsJob(readInput());
  if (command == "read") readJob(readInput());
  if (command == "send") sendJob(readInput());
  if (command == "watch") watchJob(readInput());
  stop(Stop::badInput);
}

}  // namespace msgbridge
