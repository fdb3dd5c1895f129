#pragma once

#include <string>
#include <string_view>

#include "store/filter.h"

namespace msgbridge {

// The statements of a conversation's pages, in a job's columns (a select
// list of "m.…" expressions): m.date and m.ROWID (the message's position)
// come first, then the select list, of the ordinary messages dated by an
// integer, each once, none still to go out. Plain values: the benchmarks
// print them without a store.
struct PageStatements {
  // andWhole: the condition, " AND" first, that m is whole, as the store
  // allows (WholeMessages::andWhole).
  PageStatements(std::string_view columns, Scheduling scheduling, std::string_view andWhole);

  // Newest first, before the position (?4 its date, ?5 its key), with a key
  // of at most ?6; ?1 the handle, ?2 the count, ?3 the present.
  std::string conversationBefore;
  // The same through one chat's join rows, as chatWalk gives them: before
  // the position (?5, ?6), with a key of at most ?7; ?1 the handle, ?2 the
  // chat's ROWID, ?3 the count, ?4 the present.
  std::string chatBefore;
  // Recorded since a page was made, through one chat's join rows by key:
  // a key above ?5 and at most ?6; ?1 the handle, ?2 the chat's ROWID, ?3
  // the count, ?4 the present.
  std::string joinedSince;
  // In a store that records scheduling, the messages of a key at most ?4
  // scheduled to go out whose position is after (?5, ?6), by position; ?1
  // the handle, ?2 the count, ?3 the present. In any other, empty (there
  // are none).
  std::string dueSince;
  // The held messages whole now: those of the keys ?4 to ?(3 + mostHeld),
  // by key; ?1 the handle, ?2 the count, ?3 the present.
  std::string heldWhole;
  // The messages of keys ?4 to ?(3 + keysAsked), by key; ?1 the handle, ?2
  // the count, ?3 the present.
  static constexpr std::size_t keysAsked = 40;
  std::string byKeys;
};

}  // namespace msgbridge
