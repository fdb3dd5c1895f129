#include "app/stop.h"
#include "jobs/jobs.h"

// Jobs not built yet refuse every request.
namespace msgbridge {

void recentJob(const Request&) { stop(Stop::badInput); }
void threadsJob(const Request&) { stop(Stop::badInput); }
void readJob(const Request&) { stop(Stop::badInput); }

}  // namespace msgbridge
