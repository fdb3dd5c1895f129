#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgbridge {

// What a tapback points at, as Messages writes it in the reaction row's
// associated_message_guid: "p:N/GUID", body part N of the message GUID;
// "bp:GUID", a balloon message (a link preview or an app's), its part 0;
// or, on old rows, the bare GUID.
struct ReactionTarget {
  std::string guid;
  std::int64_t part = 0;

  friend bool operator==(const ReactionTarget&, const ReactionTarget&) = default;
};

// The most parts a message is asked about: far more than Messages gives
// one message (its files and text runs).
inline constexpr std::int64_t mostParts = 64;

// The target the text names, or nothing: an empty GUID, a part that is no
// decimal number below mostParts, any other prefix ("x:…"), a GUID holding
// a character no GUID holds ("/", ":", a blank or a control), or one longer
// than 100 bytes. A synced device or a damaged store may write anything
// here; none of it is taken for a target.
[[nodiscard]] std::optional<ReactionTarget> reactionTarget(std::string_view text);

// Every text a tapback on one of the message's first parts can hold,
// exactly as the store writes them: "p:0/GUID" to "p:(parts-1)/GUID",
// "bp:GUID" and GUID; parts clamped to 1..mostParts. Looked up as an IN list
// through Messages' index on associated_message_guid.
[[nodiscard]] std::vector<std::string> reactionTargetTexts(std::string_view guid,
                                                           std::int64_t parts);

// The kinds of tapback, by the reaction row's associated_message_type.
enum class ReactionKind { love, like, dislike, laugh, emphasize, question, emoji, sticker };

// What a row of that associated_message_type does to its sender's tapback on
// a part: adds one of a kind (2000-2007, and 1000, the earlier sticker),
// removes it (3000-3007), or nothing at all (an ordinary message, a poll
// vote, any other type): such a row is no tapback.
struct ReactionChange {
  enum class Does { add, remove } does;
  ReactionKind kind;
};
[[nodiscard]] std::optional<ReactionChange> reactionChange(std::int64_t associatedType);

// The reply's name of a kind: "love", "like", "dislike", "laugh",
// "emphasize", "question", "emoji", "sticker".
[[nodiscard]] std::string_view kindName(ReactionKind kind);

}  // namespace msgbridge
