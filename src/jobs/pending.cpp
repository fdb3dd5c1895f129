#include "app/stop.h"
#include "jobs/jobs.h"

// Jobs not built yet refuse every request.
namespace msgbridge {

void sendJob(const Request&) { stop(Stop::badInput); }

}  // namespace msgbridge
