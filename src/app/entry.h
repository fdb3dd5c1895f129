#pragma once

namespace msgbridge {

// Runs the job named by the only argument and ends the process: status 0 or 1
// after a reply, a Stop status otherwise. Never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace msgbridge
