// <fcntl.h> as macOS's SDK has it: this system's own, and the open flag of
// Apple's open(2) that only macOS has, "descriptor requested for event
// notifications only". Its value is never run.
#pragma once

#include_next <fcntl.h>

#define O_EVTONLY 0x00008000
