#include "text/reaction_target.h"

#include <gtest/gtest.h>

#include <string>

namespace msgbridge {
namespace {

constexpr const char* guid = "5B5A5D1C-3F0A-4E0B-9D2A-8A8F2C7E1B11";

// Every form Messages writes, and what a synced device or a damaged store
// may write instead, which reads as no target.
TEST(ReactionTargetTest, OnlyTheFormsMessagesWritesNameATarget) {
  const std::string g = guid;
  struct Case {
    std::string text;
    std::optional<ReactionTarget> target;
  };
  const Case cases[] = {
      {"p:0/" + g, ReactionTarget{g, 0}},
      {"p:3/" + g, ReactionTarget{g, 3}},
      {"p:63/" + g, ReactionTarget{g, 63}},
      {"bp:" + g, ReactionTarget{g, 0}},
      {g, ReactionTarget{g, 0}},
      {"p:0/x", ReactionTarget{"x", 0}},
      {"p:64/" + g, std::nullopt},  // beyond any message's parts
      {"p:007/" + g, std::nullopt},
      {"p:01/" + g, std::nullopt},
      {"p:-1/" + g, std::nullopt},
      {"p:+1/" + g, std::nullopt},
      {"p:/" + g, std::nullopt},
      {"p:1" + g, std::nullopt},
      {"p:99999999999999999999/" + g, std::nullopt},
      {"p:0/", std::nullopt},
      {"bp:", std::nullopt},
      {"", std::nullopt},
      {"x:0/" + g, std::nullopt},
      {"p:0/p:1/" + g, std::nullopt},
      {"p:0/" + g + " ", std::nullopt},
      {"p:0/" + g + "\n", std::nullopt},
      {std::string("p:0/\0", 5) + g, std::nullopt},
      {"p:0/" + std::string(101, 'A'), std::nullopt},
      {"p:0/" + std::string(100, 'A'), ReactionTarget{std::string(100, 'A'), 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reactionTarget(c.text), c.target) << c.text;
  }
}

TEST(ReactionTargetTest, TheTextsAskedForAreTheStoresOwnForms) {
  EXPECT_EQ(reactionTargetTexts("G", 2),
            (std::vector<std::string>{"p:0/G", "p:1/G", "bp:G", "G"}));
  EXPECT_EQ(reactionTargetTexts("G", 0), (std::vector<std::string>{"p:0/G", "bp:G", "G"}));
  EXPECT_EQ(reactionTargetTexts("G", 1000).size(), static_cast<std::size_t>(mostParts + 2));
  for (const std::string& text : reactionTargetTexts(guid, 5)) {
    EXPECT_EQ(reactionTarget(text)->guid, guid) << text;
  }
}

TEST(ReactionTargetTest, EachTypeAddsRemovesOrIsNoTapback) {
  using Does = ReactionChange::Does;
  struct Case {
    std::int64_t type;
    std::optional<Does> does;
    ReactionKind kind;
  };
  const Case cases[] = {
      {2000, Does::add, ReactionKind::love},       {2001, Does::add, ReactionKind::like},
      {2002, Does::add, ReactionKind::dislike},    {2003, Does::add, ReactionKind::laugh},
      {2004, Does::add, ReactionKind::emphasize},  {2005, Does::add, ReactionKind::question},
      {2006, Does::add, ReactionKind::emoji},      {2007, Does::add, ReactionKind::sticker},
      {1000, Does::add, ReactionKind::sticker},    {3000, Does::remove, ReactionKind::love},
      {3005, Does::remove, ReactionKind::question}, {3006, Does::remove, ReactionKind::emoji},
      {3007, Does::remove, ReactionKind::sticker}, {0, std::nullopt, {}},
      {2, std::nullopt, {}},                       {3, std::nullopt, {}},
      {1999, std::nullopt, {}},                    {2008, std::nullopt, {}},
      {3008, std::nullopt, {}},                    {4000, std::nullopt, {}},
      {-2000, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const std::optional<ReactionChange> change = reactionChange(c.type);
    ASSERT_EQ(change.has_value(), c.does.has_value()) << c.type;
    if (!change) continue;
    EXPECT_EQ(change->does, *c.does) << c.type;
    EXPECT_EQ(change->kind, c.kind) << c.type;
  }
  EXPECT_EQ(kindName(ReactionKind::emphasize), "emphasize");
  EXPECT_EQ(kindName(ReactionKind::sticker), "sticker");
}

}  // namespace
}  // namespace msgbridge
