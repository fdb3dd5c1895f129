#include "store/stored_identifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::openedAt;
using testing::StoreFixture;
using testing::TempDir;

TEST(StoredIdentifierTest, ANumberWithoutItsPunctuation) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"+1 (555) 123-4567", "+15551234567"},
      {"555-123-4567", "5551234567"},
      {"(555)1234567", "5551234567"},
      {"+15551234567", std::nullopt},          // nothing to remove
      {"ada (home)@example.com", std::nullopt},  // an address keeps its blanks
      {"ada@example.com", std::nullopt},
  };
  for (const auto& [handle, number] : cases) EXPECT_EQ(withoutPunctuation(handle), number) << handle;
}

// The conversation is found under the handle as given first, then under the
// number as Messages keeps it; only one-to-one chats count.
TEST(StoredIdentifierTest, TheHandleFirstThenTheNumberAsStored) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::int64_t>> chats;  // identifier, style
    const char* handle;
    const char* expected;
  };
  const Case cases[] = {
      {"stored without punctuation", {{"+15551234567", 45}}, "+1 (555) 123-4567", "+15551234567"},
      {"stored as given too",
       {{"+15551234567", 45}, {"+1 (555) 123-4567", 45}},
       "+1 (555) 123-4567",
       "+1 (555) 123-4567"},
      {"only a group under the number", {{"+15551234567", 43}}, "+1 (555) 123-4567",
       "+1 (555) 123-4567"},
      {"no conversation", {}, "+1 (555) 123-4567", "+1 (555) 123-4567"},
      {"without its country code", {{"+15551234567", 45}}, "(555) 123-4567", "(555) 123-4567"},
      {"as stored", {{"+15551234567", 45}}, "+15551234567", "+15551234567"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    StoreFixture store(dir / "chat.db");
    for (const auto& [identifier, style] : c.chats) store.addChat(identifier, style);
    EXPECT_EQ(storedIdentifier(openedAt(store.file()), c.handle), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace msgbridge
