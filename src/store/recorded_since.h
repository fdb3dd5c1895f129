#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/conversation_pages.h"
#include "store/message_changes.h"
#include "store/page_cursor.h"
#include "store/texts.h"
#include "store/whole_messages.h"

namespace msgbridge {

// What the store recorded since a cursor in every one-to-one conversation
// watched, in the order recorded, in a job's columns.
struct Recorded {
  struct Message {
    std::string conversation;  // the identifier the store keeps it under
    Row row;
  };
  std::vector<Message> messages;
  // With changes told: earlier messages whose details changed, oldest first.
  std::vector<Message> changed;
  NewerPage newer;
  bool more = false;  // the count cut it short: ask again with newer at once
};

// The catch-up over every one-to-one conversation at once, under the rules
// of a conversation's: ordinary messages, none still to go out, each once,
// a message scheduled then given once its time has come, late-synced old
// ones with their old dates, none passed that is not whole yet
// (WholeMessages), and a cursor of another store ends the run with
// anotherStore. Its cursors are bound to no conversation. Made over the
// open store, it settles its statements once; every question takes the
// present.
class RecordedSince {
 public:
  // watched: the identifiers of the conversations to watch (each handle as
  // written and its number without punctuation), or none for every one.
  RecordedSince(const Texts& texts, std::string_view columns, std::vector<std::string> watched);

  // Where a watch starts from now: nothing recorded before it is given.
  [[nodiscard]] NewerPage now(std::int64_t present) const;

  // At most count messages recorded since the cursor, and with
  // Changes::told at most count changed. A failing statement ends the run
  // with unknownFormat.
  [[nodiscard]] Recorded since(const NewerPage& cursor, std::int64_t count, std::int64_t present,
                               Changes changes) const;

 private:
  // The statement's rows, the watched identifiers bound after args.
  [[nodiscard]] PositionedRows rows(const std::string& sql, Args args) const;
  void tellChanges(Recorded& out, const NewerPage& since, const std::vector<std::int64_t>& listed,
                   std::int64_t count, std::int64_t present) const;

  const Texts& texts_;
  std::vector<std::string> watched_;
  WholeMessages whole_;
  MessageChanges changes_;
  std::string joined_, due_, held_, tapbacks_, changed_, byKeys_;
};

}  // namespace msgbridge
