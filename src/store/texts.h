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

// How the connection reads the store's pages: with read calls into a page
// cache of its own, or through a read-only memory map of the file (see
// opening.cpp for why that is safe while Messages writes). A map spares the
// statements that visit the same pages again and again (recent, and threads
// where it sorts whole conversations) most of their time, but costs those
// that visit each page once (read, and threads walking the join index) more
// than it saves.
enum class Paging { read, mapped };

// The Messages store, open read-only. Made only by opening; holds its
// connection for as long as it lives (a run keeps it until the process ends).
class Texts {
 public:
  struct Opened;

  // Opens the store under the home directory and tests its layout. Never ends the run.
  [[nodiscard]] static Opened open(Paging paging = Paging::read);
  // The same for a store at any path.
  [[nodiscard]] static Opened openAt(const std::string& path, Paging paging = Paging::read);
  // Opens the store; on any outcome but ready ends the run with needsAccess,
  // noMessages or unknownFormat.
  static Texts ready(Paging paging = Paging::read);

  // Runs one statement with positional arguments (the first fills ?1) and
  // gives every row, or nothing when preparing, binding or any step fails.
  // Each call prepares and finalises its own statement.
  [[nodiscard]] std::optional<Rows> rows(std::string_view sql, const Args& args = {}) const;
  // From the next statement on, reads the store through a memory map
  // (Paging::mapped), whichever way it was opened.
  void mapPages();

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
