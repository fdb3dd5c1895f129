#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/catch_up.h"
#include "store/chat_walk.h"
#include "store/message_changes.h"
#include "store/page_cursor.h"
#include "store/page_statements.h"
#include "store/texts.h"
#include "store/whole_messages.h"

namespace msgbridge {

// One page of a conversation, and where the host goes from it.
struct ConversationPage {
  // The messages fetched, oldest first, in the job's columns. A job may list
  // fewer (a text it cannot read, nothing to show): each still counts as
  // fetched for the cursors.
  Rows rows;
  // The page just before the oldest message fetched; nothing when none is
  // older, and always nothing on a page of what was recorded since.
  std::optional<OlderPage> older;
  // What the store records from here on: after this run, or, on a page of
  // what was recorded since that the count cut short, after its last
  // message in the order recorded; holding back the messages not whole yet.
  NewerPage newer;
  // On a catch-up that tells changes, the messages recorded before the
  // cursor whose tapbacks, edit, unsend or receipts changed since, as rows
  // are listed, oldest first, at most count, none of rows.
  Rows changed;
  // Whether the count cut the page short: older messages remain (the latest
  // page, a page back) or more were recorded or changed since (ask again
  // with newer).
  bool more = false;
};

// Whether a catch-up tells the changes to messages recorded before it
// (MessageChanges), or only what was recorded since.
enum class Changes { untold, told };

// A run's pages of a conversation, in one job's columns. Made over the open
// store, it settles there what it must know of the schema, once; every
// question takes the run's present, in store time.
class ConversationPages {
 public:
  ConversationPages(const Texts& texts, std::string_view columns);

  // The page the cursor asks for of the conversation the store keeps under
  // the identifier, at most count messages, under every rule of the fetch:
  // ordinary messages, none still to go out, each once. Paging back from
  // the latest page to the oldest visits each message of an integer date
  // once, whatever dates they share; catching up lists every message
  // recorded since the cursor was made, however old its date, every message
  // scheduled then whose time has come, and the messages the cursor held
  // back that are whole now. No cursor passes a message dated within
  // WholeMessages::window of the present that is not whole yet: it holds
  // its key (at most mostHeld; where more are not whole, it stands below
  // the first it cannot hold). A catch-up cursor made on another store ends
  // the run with anotherStore; a failing statement, with unknownFormat.
  // With Changes::told a catch-up also gives what changed; a cursor of the
  // release before, which kept no place in the changes, tells none that
  // once.
  ConversationPage page(const std::string& conversation, const PageCursor& cursor,
                        std::int64_t count, std::int64_t present,
                        Changes changes = Changes::untold) const;

  FetchWay way() const { return way_; }
  const PageStatements& statements() const { return statements_; }

 private:
  // The count messages just before the position, of a key at most newest,
  // newest first.
  PositionedRows before(const std::string& conversation, MessagePosition position,
                        std::int64_t newest, std::int64_t count, std::int64_t present) const;
  // The keys of the messages listed go to listed.
  ConversationPage catchUp(const std::string& conversation, const NewerPage& since,
                           const Reach& reach, std::int64_t count, std::int64_t present,
                           std::vector<std::int64_t>& listed) const;
  // The page's changes, and where its cursor stands in them.
  void tellChanges(ConversationPage& page, const std::string& conversation,
                   const NewerPage& since, const std::vector<std::int64_t>& listed,
                   std::int64_t count, std::int64_t present) const;
  // Of a key above seen and at most bound, the count first recorded, by key.
  PositionedRows joinedSince(const std::string& conversation, std::int64_t seen, std::int64_t bound,
                             std::int64_t count, std::int64_t present) const;

  const Texts& texts_;
  FetchWay way_;
  WholeMessages whole_;
  MessageChanges changes_;
  PageStatements statements_;
};

}  // namespace msgbridge
