#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/reply.h"
#include "store/message_attachments.h"
#include "store/message_details.h"
#include "store/value.h"

namespace msgbridge {

// What a request asks to be told of each listed message beyond its text:
// its files, and what Messages shows on it (tapbacks, edits, unsends,
// inline replies, receipts) of the conversation the store keeps under the
// identifier. Absent ones are not told.
struct Told {
  const MessageAttachments* files = nullptr;
  const MessageDetails* details = nullptr;
  std::string conversation;
  // Where the rows hold the details' own columns (read's, then
  // MessageDetails::columnsList), if they do; else details are looked up.
  std::optional<std::size_t> detailsAt;
};

// The messages a reply lists of rows fetched oldest first (read's columns),
// and how many of them could not be read.
struct Listed {
  Reply messages = Reply::array();
  std::int64_t unreadable = 0;
};

// Each row with a key, a sender and an integer date that has something to
// show, as the reply lists it; with details, a message unsent whole is
// listed too, with no text, files or tapbacks. Files and details are looked
// up for the whole page at once.
Listed listed(const Rows& rows, const Told& told);

}  // namespace msgbridge
