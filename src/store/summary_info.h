#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace msgbridge {

// What Messages keeps of a message's edits and unsends in
// message.message_summary_info, a binary property list: "otr", a
// dictionary keyed by body part ("0", "1", …); "ec", each edited part's
// versions; "rp", the parts unsent.
struct SummaryInfo {
  std::vector<std::int64_t> parts;      // otr's keys, ascending, each once
  std::vector<std::int64_t> retracted;  // rp's entries, ascending, each once
  bool edited = false;                  // ec holds a part
};

// The summary in the bytes, or nothing for bytes that are no property list
// or one of another shape (no dictionary at the top). Keys and entries of
// another shape than these (a part that is no number, a huge one) are left
// out, never a failure.
[[nodiscard]] std::optional<SummaryInfo> summaryInfo(std::span<const std::uint8_t> bytes);

}  // namespace msgbridge
