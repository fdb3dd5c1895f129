#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/value.h"

struct sqlite3;

namespace msgbridge {

// How opening the store went.
enum class Access {
  ready,          // it opened read-only and has every known table and column
  needsAccess,    // it exists but may not be opened
  noMessages,     // there is no file at the store path
  unknownFormat,  // it opened, but its tables or columns are not the known ones
};

// The Messages store, open read-only. Made only by opening; holds its
// connection for as long as it lives (a run keeps it until the process ends).
class Texts {
 public:
  struct Opened;

  // Opens the store under the home directory and tests its layout. Never ends the run.
  static Opened open();
  // The same for a store at any path.
  static Opened openAt(const std::string& path);
  // Opens the store; on any outcome but ready ends the run with needsAccess,
  // noMessages or unknownFormat.
  static Texts ready();

  // Runs one statement with positional arguments (the first fills ?1) and
  // gives every row, or nothing when preparing, binding or any step fails.
  // Each call prepares and finalises its own statement.
  std::optional<Rows> rows(std::string_view sql, const Args& args = {}) const;
  // As rows, but a failing statement ends the run with unknownFormat.
  Rows must(std::string_view sql, const Args& args = {}) const;

  Texts(Texts&&) noexcept;
  Texts& operator=(Texts&&) noexcept;
  ~Texts();

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  explicit Texts(sqlite3* db);
  std::unique_ptr<sqlite3, Close> db_;
};

struct Texts::Opened {
  Access access;
  std::optional<Texts> texts;  // present exactly when access is ready
};

// The store's path: the home directory followed by "/Library/Messages/chat.db".
std::string storePath();

}  // namespace msgbridge
