#pragma once

namespace msgbridge {

// A store page read through a memory map that cannot be had (a failing disk,
// a file cut short by something that is not SQLite) faults the reading
// instruction with SIGBUS where a read call would have failed. Once this is
// called such a fault ends the run as a failed statement does: status 6
// (unknownFormat), nothing written. Called by whatever maps the store,
// before its first read.
void endRunOnMappedFault();

}  // namespace msgbridge
