#include "platform/linux/phone_numbers.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace msgbridge::platform {
namespace {

using testing::ScopedEnv;

TEST(PhoneNumbersTest, TheRegionComesFromTheLocale) {
  const std::pair<const char*, const char*> names[] = {
      {"en_GB.UTF-8", "GB"}, {"de_DE@euro", "DE"}, {"sr_RS.UTF-8@latin", "RS"}, {"pt_BR", "BR"},
      {"en_us.utf8", "US"},  {"C", ""},            {"POSIX", ""},             {"C.UTF-8", ""},
      {"en", ""},            {"es_419.UTF-8", ""}, {"", ""},
  };
  for (const auto& [locale, region] : names) EXPECT_EQ(regionOfLocale(locale), region) << locale;

  struct Environment {
    std::optional<std::string> all, messages, lang;
    const char* region;
  };
  const Environment environments[] = {
      {"fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "FR"},
      {"", "de_DE.UTF-8", "en_GB.UTF-8", "DE"},
      {std::nullopt, std::nullopt, "en_GB.UTF-8", "GB"},
      {"C", "de_DE.UTF-8", "en_GB.UTF-8", ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Environment& e : environments) {
    ScopedEnv all("LC_ALL", e.all), messages("LC_MESSAGES", e.messages), lang("LANG", e.lang);
    EXPECT_EQ(localeRegion(), e.region) << e.all.value_or("-") << " " << e.messages.value_or("-")
                                        << " " << e.lang.value_or("-");
  }
}

// Whatever region the locale names, known to the library or not, the
// spellings of one number find each other, and another country's does not.
TEST(PhoneNumbersTest, OneNumberInEveryRegion) {
  const char* const spellings[] = {"+1 (555) 123-4567", "+15551234567", "555-123-4567"};
  std::vector<std::string> regions = {""};
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; ++b) regions.push_back({a, b});
  }
  for (const std::string& region : regions) {
    PhoneIndex index(region);
    for (std::uint32_t owner = 0; owner < std::size(spellings); ++owner) {
      index.add(spellings[owner], owner);
    }
    index.add("+44 555 123 4567", 3);
    for (const char* spelling : spellings) {
      std::vector<std::uint32_t> expected = {0, 1, 2};
      if (spelling[0] != '+') expected.push_back(3);  // national digits alone fit either
      EXPECT_EQ(index.find(spelling), expected) << region << ": " << spelling;
    }
    EXPECT_EQ(index.find("+1 555 123 4568"), std::vector<std::uint32_t>{}) << region;
  }
}

TEST(PhoneNumbersTest, AnOwnerIsFoundOnce) {
  PhoneIndex index("GB");
  index.add("+44 7700 900123", 0);
  index.add("07700 900123", 0);
  index.add("07700900123", 1);
  EXPECT_EQ(index.find("+447700900123"), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(index.find("no digits at all"), std::vector<std::uint32_t>{});
}

}  // namespace
}  // namespace msgbridge::platform
