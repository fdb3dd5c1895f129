// Preloaded (LD_PRELOAD) into the tool by the tests that need the store
// refused the ways the system refuses it to a process without the right to
// read it. Set through the environment:
//   MSGBRIDGE_REFUSE_PATH   from a given open of this file on, every open of
//                           it fails; the file exactly as the tool and the
//                           database library name it (an absolute path)
//   MSGBRIDGE_REFUSE_ERRNO  the error number those opens fail with
//   MSGBRIDGE_REFUSE_FROM   the first open refused, counting from 1 (default
//                           1): 2 lets the tool's own probe of the store pass
//   MSGBRIDGE_REFUSE_STATEMENTS  when set, every database connection opens
//                           as usual but refuses each statement with
//                           SQLITE_AUTH, as current macOS's library does
// Opens of other files, and everything while neither is set, go through
// unchanged. Every entry point of the C library's open is covered: the tool
// calls open, the database library open64, and fortified builds __open_2.
// The database library is reached through the dynamic linker, not linked.

// Fortified headers define open as an inline wrapper, which a definition
// here would clash with.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Opens of the refused file so far. Constant-initialised: no guard, and no
// C++ runtime needed in the process it is loaded into.
std::atomic<long> opensOfFile{0};

// Whether this open is to fail, counting it when it is of the file.
bool refuse(const char* path) {
  const char* refused = std::getenv("MSGBRIDGE_REFUSE_PATH");
  if (refused == nullptr || path == nullptr || std::strcmp(path, refused) != 0) return false;
  const long nth = opensOfFile.fetch_add(1) + 1;
  const char* from = std::getenv("MSGBRIDGE_REFUSE_FROM");
  return nth >= (from != nullptr ? std::strtol(from, nullptr, 10) : 1);
}

int refusal() {
  const char* number = std::getenv("MSGBRIDGE_REFUSE_ERRNO");
  errno = number != nullptr ? static_cast<int>(std::strtol(number, nullptr, 10)) : EACCES;
  return -1;
}

// The mode argument is there only when the flags create a file.
mode_t modeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(arguments, unsigned))
             : 0;
}

// The C library's own function of that name.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// An authorizer that refuses every action of every statement.
int refuseAll(void*, int, const char*, const char*, const char*, const char*) {
  return SQLITE_DENY;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using FortifiedOpenFn = int (*)(const char*, int);
using FortifiedOpenAtFn = int (*)(int, const char*, int);
using OpenDatabaseFn = int (*)(const char*, sqlite3**, int, const char*);
using AuthorizerFn = int (*)(
    sqlite3*, int (*)(void*, int, const char*, const char*, const char*, const char*), void*);

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refuse(path)) return refusal();
  return next<OpenFn>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refuse(path)) return refusal();
  return next<OpenFn>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refuse(path)) return refusal();
  return next<OpenAtFn>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refuse(path)) return refusal();
  return next<OpenAtFn>("openat64")(dir, path, flags, mode);
}

int __open_2(const char* path, int flags) {
  if (refuse(path)) return refusal();
  return next<FortifiedOpenFn>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (refuse(path)) return refusal();
  return next<FortifiedOpenFn>("__open64_2")(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
  if (refuse(path)) return refusal();
  return next<FortifiedOpenAtFn>("__openat_2")(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
  if (refuse(path)) return refusal();
  return next<FortifiedOpenAtFn>("__openat64_2")(dir, path, flags);
}

int sqlite3_open_v2(const char* path, sqlite3** db, int flags, const char* vfs) {
  const int opened = next<OpenDatabaseFn>("sqlite3_open_v2")(path, db, flags, vfs);
  if (opened == SQLITE_OK && *db != nullptr && std::getenv("MSGBRIDGE_REFUSE_STATEMENTS")) {
    next<AuthorizerFn>("sqlite3_set_authorizer")(*db, refuseAll, nullptr);
  }
  return opened;
}

}  // extern "C"
