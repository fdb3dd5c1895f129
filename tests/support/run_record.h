#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/run_tool.h"

namespace msgbridge::testing {

// The folder that runs of a job are recorded in, from the environment
// variable MSGBRIDGE_RECORD_RUNS; nothing when it is unset or empty. The
// protocol's checks (tests/protocol/schema_check.py runs) read them.
std::optional<std::filesystem::path> runRecordFolder();

// Records a run that named one job and ended by itself, when there is a
// folder: what it wrote to standard output, in a file of its own named
// JOB.STATUS.<process>-<count>.out. Other runs (no job, two arguments, a run
// cut short) are not the protocol's.
void recordRun(const std::vector<std::string>& args, const ToolRun& run);

}  // namespace msgbridge::testing
