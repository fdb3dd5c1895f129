#import <Foundation/Foundation.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "contacts/names.h"
#include "platform/contacts.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
namespace authorization = platform::contactsAuthorization;

// With Contacts access never decided, only recent with "askNames": true may
// ask; every other job, and Names built without asking, names nobody and
// leaves the decision open.
TEST(AppleContactsTest, UndecidedAccessAsksNothingAndNamesNobody) {
  platform::ContactsService& contacts = platform::systemContacts();
  if (contacts.authorizationStatus() != authorization::notDetermined) {
    GTEST_SKIP() << "Contacts access has been decided here";
  }
  const Names names(Asking::never);
  EXPECT_EQ(names.name("+15551234567"), std::nullopt);
  EXPECT_EQ(names.name("someone@example.com"), std::nullopt);

  testing::TempDir home;
  auto store = testing::StoreFixture::inHome(home.path());
  testing::MessageSpec sent;
  sent.text = "hi";
  sent.date = storeNow();
  sent.fromMe = 1;
  store.addMessage(store.addChat("+15551234567"), sent);
  const std::pair<const char*, const char*> runs[] = {
      {"threads", R"({"handles":["+15551234567"]})"},
      {"recent", R"({})"},
      {"recent", R"({"askNames":false})"},
  };
  for (const auto& [job, request] : runs) {
    SCOPED_TRACE(std::string(job) + " " + request);
    const auto run = testing::runJob(job, request, home.path());
    ASSERT_EQ(run.status, 0);
    const json reply = json::parse(run.out);
    const json& people = reply.contains("threads") ? reply["threads"] : reply["people"];
    ASSERT_EQ(people.size(), 1u) << run.out;
    EXPECT_EQ(people[0]["name"], nullptr);
  }
  EXPECT_EQ(contacts.authorizationStatus(), authorization::notDetermined);
}

}  // namespace
}  // namespace msgbridge
