#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>

namespace msgbridge {

// The failure exit statuses; the raw value is the exit status the host reads.
enum class Stop : std::int32_t {
  badInput = 2,
  needsAccess = 4,
  noMessages = 5,
  unknownFormat = 6,
  messagesRefused = 7,
  noThread = 8,
  sendFailed = 9,
  // read: a catch-up cursor made on another store (one restored, copied or
  // rebuilt over it); the host's cursors are void.
  anotherStore = 10,
};

// Ends the process with the case's status and writes nothing.
[[noreturn]] void stop(Stop why);

// Ends the process with a raw status. Every ending of a run goes through here.
[[noreturn]] void end(int status);

// In-process harnesses (tests, fuzzers) replace how a run ends so that they
// survive it; the replacement must not return (throw or jump instead).
using Ending = void (*)(int status);
void replaceEnding(Ending ending);

}  // namespace msgbridge
