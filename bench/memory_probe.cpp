// Preloaded (LD_PRELOAD) into a measured process by msgbridge_run_measured
// -p: records how much of the process's memory is resident, by kind, at the
// moments it is likely largest, so that private memory (RssAnon: heap,
// stacks, relocated data) can be told from file pages that the page cache
// holds anyway (RssFile: code, and a store read through mmap).
//
// The kernel keeps a high-water mark of the whole (VmHWM) but of neither
// kind, so samples are taken: when the process ends (exit(), after its own
// destructors, since this object was loaded first), and when it closes an
// SQLite connection, which frees that connection's page cache (the sqlite3
// shell does this before it ends; the tool never does). Each sample is one
// line "<RssAnon KiB> <RssFile KiB>" appended to the file named by
// MSGBRIDGE_MEMORY_PROBE.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long field(const char* status, const char* name) {
  const char* at = std::strstr(status, name);
  return at != nullptr ? std::strtol(at + std::strlen(name), nullptr, 10) : -1;
}

// Uses no heap, so as not to change what it measures.
void sample() {
  const char* out = std::getenv("MSGBRIDGE_MEMORY_PROBE");
  if (out == nullptr) return;
  char status[8192];
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t got = ::read(fd, status, sizeof status - 1);
  ::close(fd);
  if (got <= 0) return;
  status[got] = '\0';
  char line[64];
  int length = std::snprintf(line, sizeof line, "%ld %ld\n", field(status, "RssAnon:"),
                             field(status, "RssFile:"));
  fd = ::open(out, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line, static_cast<std::size_t>(length));
  ::close(fd);
}

__attribute__((destructor)) void atExit() { sample(); }

// Samples, then calls the library's own function of that name. (No static
// local for the lookup: its guard would need the C++ runtime.)
int sampleAndClose(const char* name, void* db) {
  sample();
  auto close = reinterpret_cast<int (*)(void*)>(::dlsym(RTLD_NEXT, name));
  return close != nullptr ? close(db) : 0;
}

}  // namespace

extern "C" {

int sqlite3_close(void* db) { return sampleAndClose("sqlite3_close", db); }

int sqlite3_close_v2(void* db) { return sampleAndClose("sqlite3_close_v2", db); }

}  // extern "C"
