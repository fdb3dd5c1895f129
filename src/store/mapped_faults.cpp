#include "store/mapped_faults.h"

#include <signal.h>
#include <unistd.h>

#include "app/stop.h"

namespace msgbridge {
namespace {

// Only _exit: the fault may strike anywhere, inside the library's or the
// allocator's locks, and the reply is written only after every statement,
// so nothing can have reached standard output yet.
void onBusError(int) { ::_exit(static_cast<int>(Stop::unknownFormat)); }

}  // namespace

void endRunOnMappedFault() {
  struct sigaction action {};
  action.sa_handler = onBusError;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace msgbridge
