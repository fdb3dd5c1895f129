// Keeps a store open the way the Messages app does while it runs, so that its
// WAL index exists and other processes' opens find it ready.
//
//   msgbridge_hold_store PATH
//
// Reads through the store once, prints "held" and waits for SIGTERM, SIGINT
// or SIGHUP. Opens read-only and never checkpoints on close: the store and
// its write-ahead log stay exactly as they were.

#include <csignal>
#include <cstdio>
#include <optional>

#include "support/database.h"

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

  using msgbridge::testing::Database;
  using msgbridge::testing::DatabaseError;
  using msgbridge::testing::Open;
  std::optional<Database> db;
  try {
    db.emplace(argv[1], Open::readOnly);
    db->keepWalOnClose();
    // A statement that reads the store builds the WAL index in shared memory.
    db->exec("SELECT count(*) FROM sqlite_master; SELECT max(ROWID) FROM message;");
  } catch (const DatabaseError& error) {
    std::fprintf(stderr, "hold_store: %s\n", error.what());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopping, &signal);
  return 0;
}
