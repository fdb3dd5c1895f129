#include "text/reaction_target.h"

#include <algorithm>
#include <array>

namespace msgbridge {
namespace {

constexpr std::size_t longestGuid = 100;

bool guidLike(std::string_view guid) {
  if (guid.empty() || guid.size() > longestGuid) return false;
  return std::none_of(guid.begin(), guid.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f || c == '/' || c == ':';
  });
}

// A decimal part number below mostParts, no sign, no leading zeros but "0".
std::optional<std::int64_t> partOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::int64_t part = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    part = part * 10 + (c - '0');
  }
  if (part >= mostParts) return std::nullopt;
  return part;
}

constexpr std::array<ReactionKind, 8> byOffset{
    ReactionKind::love,     ReactionKind::like,     ReactionKind::dislike, ReactionKind::laugh,
    ReactionKind::emphasize, ReactionKind::question, ReactionKind::emoji,  ReactionKind::sticker};

}  // namespace

std::optional<ReactionTarget> reactionTarget(std::string_view text) {
  if (text.starts_with("p:")) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> part = partOf(text.substr(2, slash - 2));
    const std::string_view guid = text.substr(slash + 1);
    if (!part || !guidLike(guid)) return std::nullopt;
    return ReactionTarget{std::string(guid), *part};
  }
  if (text.starts_with("bp:")) text.remove_prefix(3);
  if (!guidLike(text)) return std::nullopt;
  return ReactionTarget{std::string(text), 0};
}

std::vector<std::string> reactionTargetTexts(std::string_view guid, std::int64_t parts) {
  parts = std::clamp<std::int64_t>(parts, 1, mostParts);
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(parts) + 2);
  const std::string g(guid);
  for (std::int64_t part = 0; part < parts; ++part) {
    texts.push_back("p:" + std::to_string(part) + "/" + g);
  }
  texts.push_back("bp:" + g);
  texts.push_back(g);
  return texts;
}

std::optional<ReactionChange> reactionChange(std::int64_t associatedType) {
  using Does = ReactionChange::Does;
  if (associatedType == 1000) return ReactionChange{Does::add, ReactionKind::sticker};
  if (associatedType >= 2000 && associatedType <= 2007) {
    return ReactionChange{Does::add, byOffset[static_cast<std::size_t>(associatedType - 2000)]};
  }
  if (associatedType >= 3000 && associatedType <= 3007) {
    return ReactionChange{Does::remove,
                          byOffset[static_cast<std::size_t>(associatedType - 3000)]};
  }
  return std::nullopt;
}

std::string_view kindName(ReactionKind kind) {
  switch (kind) {
    case ReactionKind::love: return "love";
    case ReactionKind::like: return "like";
    case ReactionKind::dislike: return "dislike";
    case ReactionKind::laugh: return "laugh";
    case ReactionKind::emphasize: return "emphasize";
    case ReactionKind::question: return "question";
    case ReactionKind::emoji: return "emoji";
    case ReactionKind::sticker: return "sticker";
  }
  return "";
}

}  // namespace msgbridge
