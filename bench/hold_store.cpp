// Keeps a store open the way the Messages app does while it runs, so that its
// WAL index exists and other processes' opens find it ready.
//
//   msgbridge_hold_store PATH
//
// Reads through the store once, prints "held" and waits for SIGTERM, SIGINT
// or SIGHUP. Opens read-only and never checkpoints on close: the store and
// its write-ahead log stay exactly as they were.

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: msgbridge_hold_store PATH\n");
    return 2;
  }
  // Block the signals first: they are taken by sigwait below, not delivered.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGHUP);
  sigprocmask(SIG_BLOCK, &stopping, nullptr);

  sqlite3* raw = nullptr;
  int opened = sqlite3_open_v2(argv[1], &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, CloseDb> db(raw);
  if (opened != SQLITE_OK) {
    std::fprintf(stderr, "hold_store: cannot open %s\n", argv[1]);
    return 1;
  }
  int on = 1;
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &on);
  // A statement that reads the store builds the WAL index in shared memory.
  if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master; SELECT max(ROWID) FROM message;",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "hold_store: cannot read %s: %s\n", argv[1], sqlite3_errmsg(db.get()));
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopping, &signal);
  return 0;
}
