// Tapbacks as Messages records them: a row of their own, joined to the chat
// like any message, whose associated_message_guid names the part of a
// message of the chat it is on and whose associated_message_type tells what
// it does. Most are new, on one of the chat's latest messages, some on an
// older one; some are a later row of the same sender on the same part,
// replacing the tapback there with another kind or removing it.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "generator.h"
#include "words.h"

namespace msgbridge::bench {
namespace {

// The kinds new tapbacks take, by share: since macOS 15 the six classic
// ones, emoji (2006) and stickers (2007); before it the classic ones and
// the earlier sticker (1000).
struct KindShare {
  std::int64_t type;
  double share;
};
// clang-format off
constexpr std::array<KindShare, 8> currentKinds{{
    {2000, 0.28}, {2001, 0.22}, {2002, 0.03}, {2003, 0.20}, {2004, 0.09}, {2005, 0.04},
    {2006, 0.11}, {2007, 0.03}}};
constexpr std::array<KindShare, 7> earlierKinds{{
    {2000, 0.31}, {2001, 0.25}, {2002, 0.03}, {2003, 0.23}, {2004, 0.10}, {2005, 0.05},
    {1000, 0.03}}};
// clang-format on

// The sentence Messages writes in a tapback row, by kind (type % 1000): an
// emoji's stands between its two words.
constexpr std::array<std::string_view, 8> added{
    "Loved",      "Liked",      "Disliked",   "Laughed at",
    "Emphasized", "Questioned", "Reacted|to", "Reacted with a sticker to"};
constexpr std::array<std::string_view, 8> removed{
    "Removed a heart from", "Removed a like from",         "Removed a dislike from",
    "Removed a laugh from", "Removed an exclamation from", "Removed a question mark from",
    "Removed|from",         "Removed a sticker from"};

template <std::size_t N>
std::int64_t kindOf(const std::array<KindShare, N>& kinds, double pick) {
  for (const KindShare& kind : kinds) {
    if (pick < kind.share) return kind.type;
    pick -= kind.share;
  }
  return kinds.back().type;
}

bool sticker(std::int64_t type) { return type == 1000 || type == 2007; }

}  // namespace

// Fills m as a tapback and gives its row's text; the sender becomes the
// earlier tapback's where the row replaces or removes one. False where the
// chat has no message to put one on yet.
bool Generator::drawTapback(Chat& chat, std::int64_t when, bool seconds, Sender& sender,
                            DrawnMessage& drawn, std::string& body) {
  MessageRow& m = drawn.row;
  const bool current = when >= emojiTapbacksBegan;
  auto drawKind = [&] {
    const double pick = random_.unit();
    return current ? kindOf(currentKinds, pick) : kindOf(earlierKinds, pick);
  };
  const double r = random_.unit();
  Tapback tapback;
  std::int64_t type = 0;
  if (!chat.tapbacks.empty() && r < 0.15) {
    // 10% replace a live tapback with another kind, 5% remove it; the
    // earlier sticker kind has no removal, and is replaced.
    const std::size_t at = random_.below(chat.tapbacks.size());
    tapback = chat.tapbacks[at];
    sender = tapback.sender;
    if (r < 0.10 || tapback.type == 1000) {
      type = drawKind();
      if (type == tapback.type) type = type == 2000 ? 2001 : 2000;
    } else {
      type = tapback.type + 1000;
    }
    chat.tapbacks.erase(chat.tapbacks.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    const std::optional<Target> target = pickTarget(chat);
    if (!target) return false;
    const auto part =
        static_cast<std::int64_t>(random_.below(static_cast<std::uint64_t>(target->parts)));
    const std::string guid = guidFor(1, static_cast<std::uint64_t>(target->rowid), key_);
    // A balloon is pointed at as itself; old rows name the message alone.
    tapback.target = target->balloon ? "bp:" + guid
                     : seconds       ? guid
                                     : "p:" + std::to_string(part) + "/" + guid;
    tapback.length = part < target->files ? 1 : target->length;
    tapback.sender = sender;
    type = drawKind();
    // 1% remove a tapback whose row is gone from the store.
    if (r < 0.16 && type != 1000) type += 1000;
  }
  const bool removal = type >= 3000;
  const std::int64_t kind = type == 1000 ? 7 : type % 1000;
  // An emoji tapback keeps its emoji, its removal the one it removes.
  if (!removal) tapback.emoji = kind == 6 ? std::string(random_.pick(emoji)) : std::string();
  if (kind == 6) {
    if (tapback.emoji.empty()) tapback.emoji = random_.pick(emoji);
    m.associatedMessageEmoji = tapback.emoji;
  }
  m.associatedMessageType = type;
  m.associatedMessageGuid = tapback.target;
  m.associatedMessageRangeLength = tapback.length;
  // The sticker of a sticker tapback is the only file joined to its row.
  if (!removal && sticker(type)) {
    drawn.files = 1;
    drawn.sticker = true;
  }
  const std::string_view verb = (removal ? removed : added)[static_cast<std::size_t>(kind)];
  const std::size_t bar = verb.find('|');
  const std::string said = bar == std::string_view::npos
                               ? std::string(verb)
                               : std::string(verb.substr(0, bar)) + " " + tapback.emoji + " " +
                                     std::string(verb.substr(bar + 1));
  body = said + " “" + text(1 + random_.below(6)) + "”";
  if (!removal) {
    tapback.type = type;
    chat.tapbacks.push_back(std::move(tapback));
    if (chat.tapbacks.size() > 8) chat.tapbacks.erase(chat.tapbacks.begin());
  }
  return true;
}

}  // namespace msgbridge::bench
