#pragma once

#include <filesystem>
#include <string>

#include "app/request.h"

// What the fuzz targets share: running the tool's jobs inside the fuzzer's
// process, and a scratch folder for homes and stores.
namespace msgbridge::fuzzing {

// A property that does not hold is a finding: abort so the fuzzer keeps the input.
void require(bool holds);

// A fresh folder under the system's temporary folder, made on first use and
// removed when the process ends.
const std::filesystem::path& scratch();

// How one job ended, and what it wrote to standard output.
struct JobRun {
  int status = -1;
  std::string out;
};

// Runs a job to its ending, which is caught rather than ending the process.
// Standard output goes to a file of the scratch folder from the first call
// on, so that replies can be checked.
JobRun runJob(void (*job)(const Request&), const Request& in);

// Points HOME at the folder.
void useHome(const std::filesystem::path& home);

}  // namespace msgbridge::fuzzing
