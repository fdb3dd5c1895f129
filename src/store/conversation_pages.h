#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/latest_messages.h"
#include "store/page_cursor.h"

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
  // message in the order recorded.
  NewerPage newer;
  // Whether the count cut the page short: older messages remain (the latest
  // page, a page back) or more were recorded since (ask again with newer).
  bool more = false;
};

// The page the cursor asks for, at most count messages, under every rule of
// the fetch: ordinary messages, none still to go out, each once. Paging back
// from the latest page to the oldest visits each message of an integer date
// once, whatever dates they share; catching up lists every message recorded
// since the cursor was made, however old its date, and every message
// scheduled then whose time has come. A failing statement ends the run with
// unknownFormat.
ConversationPage pageOf(const Texts& texts, const LatestMessages& latest, const std::string& handle,
                        const PageCursor& cursor, std::int64_t count);

}  // namespace msgbridge
