#include "contacts/names.h"

#include <gtest/gtest.h>

#include "support/fake_contacts.h"

namespace msgbridge {
namespace {

using testing::AccessReply;
using testing::FakeContacts;
using Calls = std::vector<std::string>;
namespace authorization = platform::contactsAuthorization;

constexpr auto longWait = std::chrono::seconds(30);  // never reached by a test that passes

struct Building {
  const char* what;
  int status;
  Asking ask;
  AccessReply reply;
  std::chrono::milliseconds wait;
  Calls calls;  // while building
  bool names;   // whether names are found afterwards
};

TEST(NamesTest, BuildingAsksOnlyWhenUndecidedAndAllowed) {
  const Calls asked = {"status", "connect 1", "request 1", "release 1", "status"};
  const Calls askedThenKept = {"status",    "connect 1", "request 1",
                               "release 1", "status",    "connect 2"};
  const Building cases[] = {
      {"undecided, not asking", authorization::notDetermined, Asking::never,
       AccessReply::grantAtOnce, longWait, {"status"}, false},
      {"undecided, granted at once", authorization::notDetermined, Asking::ifUndecided,
       AccessReply::grantAtOnce, longWait, askedThenKept, true},
      {"undecided, granted later on another thread", authorization::notDetermined,
       Asking::ifUndecided, AccessReply::grantFromAnotherThread, longWait, askedThenKept, true},
      {"undecided, denied at once", authorization::notDetermined, Asking::ifUndecided,
       AccessReply::denyAtOnce, longWait, asked, false},
      {"undecided, never answered", authorization::notDetermined, Asking::ifUndecided,
       AccessReply::never, std::chrono::milliseconds(50), asked, false},
      {"denied", authorization::denied, Asking::ifUndecided, AccessReply::grantAtOnce, longWait,
       {"status"}, false},
      {"restricted", authorization::restricted, Asking::ifUndecided, AccessReply::grantAtOnce,
       longWait, {"status"}, false},
      {"an unknown status", 7, Asking::ifUndecided, AccessReply::grantAtOnce, longWait, {"status"},
       false},
      {"authorised", authorization::authorized, Asking::never, AccessReply::never, longWait,
       {"status", "connect 1"}, true},
      {"authorised, asking", authorization::authorized, Asking::ifUndecided, AccessReply::never,
       longWait, {"status", "connect 1"}, true},
  };
  for (const Building& c : cases) {
    SCOPED_TRACE(c.what);
    FakeContacts contacts(c.status, c.reply);
    contacts.byEmail["jane@example.com"] = {"Jane Doe"};
    Names names(c.ask, contacts, c.wait);
    EXPECT_EQ(contacts.takeCalls(), c.calls);
    EXPECT_EQ(names.name("jane@example.com"),
              c.names ? std::optional<std::string>("Jane Doe") : std::nullopt);
    if (!c.names) {
      EXPECT_EQ(contacts.takeCalls(), Calls{}) << "nothing searched without access";
    }
  }
}

// The person may answer long after the wait gave up: while the Names built
// without access is still in use, or once it is gone.
TEST(NamesTest, AnAnswerAfterTheWaitIsHarmless) {
  FakeContacts contacts(authorization::notDetermined, AccessReply::never);
  contacts.byEmail["jane@example.com"] = {"Jane Doe"};
  {
    Names names(Asking::ifUndecided, contacts, std::chrono::milliseconds(10));
    EXPECT_TRUE(contacts.answerLate(authorization::authorized));
    EXPECT_EQ(names.name("jane@example.com"), std::nullopt)
        << "access is decided once, when building";
  }
  {
    FakeContacts undecided(authorization::notDetermined, AccessReply::never);
    { Names gone(Asking::ifUndecided, undecided, std::chrono::milliseconds(10)); }
    EXPECT_TRUE(undecided.answerLate(authorization::denied));
  }
}

struct Lookup {
  const char* handle;
  std::optional<std::string> name;
  Calls calls;
};

TEST(NamesTest, SearchesOneWayAndNamesOnlyTheFirstContact) {
  FakeContacts contacts(authorization::authorized);
  contacts.byEmail = {
      {"jane@example.com", {"Jane Doe"}},
      {"two@example.com", {"First", "Second"}},
      {"empty@example.com", {"", "Second"}},
      {"unnamed@example.com", {std::nullopt, "Second"}},
      {"a@", {"At The End"}},
  };
  contacts.byPhone = {
      {"+1 (555) 123-4567", {"Phone Person"}},
      {"bob@example.com", {"Bob As A Number"}},
      {"5551234567", {"Plain Digits"}},
  };
  contacts.failing = {"fail@example.com", "+44 20 7946 0958"};
  Names names(Asking::never, contacts);
  (void)contacts.takeCalls();

  const Lookup cases[] = {
      {"jane@example.com", "Jane Doe", {"email jane@example.com", "fullName \"Jane Doe\""}},
      {"a@", "At The End", {"email a@", "fullName \"At The End\""}},
      {"bob@example.com", std::nullopt, {"email bob@example.com"}},
      {"+1 (555) 123-4567", "Phone Person",
       {"phone +1 (555) 123-4567", "fullName \"Phone Person\""}},
      {"5551234567", "Plain Digits", {"phone 5551234567", "fullName \"Plain Digits\""}},
      {"two@example.com", "First", {"email two@example.com", "fullName \"First\""}},
      {"empty@example.com", std::nullopt, {"email empty@example.com", "fullName \"\""}},
      {"unnamed@example.com", std::nullopt, {"email unnamed@example.com", "fullName (none)"}},
      {"nobody@example.com", std::nullopt, {"email nobody@example.com"}},
      {"fail@example.com", std::nullopt, {"email fail@example.com"}},
      {"+44 20 7946 0958", std::nullopt, {"phone +44 20 7946 0958"}},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(names.name(c.handle), c.name);
    EXPECT_EQ(contacts.takeCalls(), c.calls);
  }
}

TEST(NamesTest, EveryCallSearchesAfresh) {
  FakeContacts contacts(authorization::authorized);
  contacts.byEmail["jane@example.com"] = {"Jane Doe"};
  Names names(Asking::never, contacts);
  (void)contacts.takeCalls();
  EXPECT_EQ(names.name("jane@example.com"), "Jane Doe");
  contacts.byEmail["jane@example.com"] = {"Jane Roe"};
  EXPECT_EQ(names.name("jane@example.com"), "Jane Roe");
  EXPECT_EQ(contacts.takeCalls(), (Calls{"email jane@example.com", "fullName \"Jane Doe\"",
                                         "email jane@example.com", "fullName \"Jane Roe\""}));
}

}  // namespace
}  // namespace msgbridge
