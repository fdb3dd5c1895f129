#include "platform/linux/phone_numbers.h"

#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>

#include <set>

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

// The index files numbers by their last four digits and decides some
// comparisons by spelling alone: neither may ever differ from the library.
// Every region's example numbers, spelled as the library writes them at home
// and from abroad, are filed together, and each spelling must find exactly
// the spellings that the library itself reads as the same number, with the
// region of the locale that of the number and none.
TEST(PhoneNumbersTest, FilingAndSpellingNeverHideWhatTheLibraryMatches) {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  const PhoneLibrary* library = PhoneLibrary::besideExecutable();
  ASSERT_NE(library, nullptr);

  std::set<std::string> regions;
  util.GetSupportedRegions(&regions);
  const PhoneNumberUtil::PhoneNumberType types[] = {
      PhoneNumberUtil::FIXED_LINE, PhoneNumberUtil::MOBILE, PhoneNumberUtil::TOLL_FREE,
      PhoneNumberUtil::PREMIUM_RATE, PhoneNumberUtil::VOIP, PhoneNumberUtil::UAN};
  int compared = 0;
  for (const std::string& region : regions) {
    std::vector<std::string> spellings;
    for (PhoneNumberUtil::PhoneNumberType type : types) {
      PhoneNumber number;
      if (!util.GetExampleNumberForType(region, type, &number)) continue;
      std::string text;
      for (auto format : {PhoneNumberUtil::E164, PhoneNumberUtil::INTERNATIONAL,
                          PhoneNumberUtil::NATIONAL}) {
        util.Format(number, format, &text);
        spellings.push_back(text);
      }
      for (const char* from : {"US", "GB", "DE", "JP"}) {
        util.FormatOutOfCountryCallingNumber(number, from, &text);
        spellings.push_back(text);
      }
    }
    for (const std::string& locale : {region, std::string()}) {
      PhoneIndex index(locale);
      for (std::uint32_t owner = 0; owner < spellings.size(); ++owner) {
        index.add(spellings[owner], owner);
      }
      std::vector<std::optional<PhoneMeaning>> meanings;
      for (const std::string& spelling : spellings) {
        meanings.push_back(library->meaning(spelling, locale));
      }
      for (std::size_t wanted = 0; wanted < spellings.size(); ++wanted) {
        const std::optional<PhoneMeaning>& meaning = meanings[wanted];
        std::vector<std::uint32_t> same;
        for (std::uint32_t owner = 0; owner < spellings.size(); ++owner) {
          const std::optional<PhoneMeaning>& other = meanings[owner];
          if (meaning && other && meaning->national == other->national &&
              (meaning->country == 0 || other->country == 0 ||
               meaning->country == other->country)) {
            same.push_back(owner);
          }
        }
        EXPECT_EQ(index.find(spellings[wanted]), same)
            << region << " (locale region \"" << locale << "\"): " << spellings[wanted];
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// The library is slow to load: it is asked for only when a stored number
// ending in the same four digits cannot be told apart by its spelling, and
// without it such a search finds nothing rather than risk a wrong owner.
TEST(PhoneNumbersTest, TheLibraryIsAskedForOnlyWhenSpellingCannotTell) {
  enum class Library { notAsked, asked };
  struct Case {
    const char* what;
    const char* region;
    std::vector<const char*> stored;
    const char* wanted;
    Library library;
    std::vector<std::uint32_t> found;  // the same with or without the library when not asked
  };
  const Case cases[] = {
      {"no number ends alike",
       "",
       {"+1 555 123 4567", "555-987-6543"},
       "+15550001111",
       Library::notAsked,
       {}},
      {"\"+\" and the same digits",
       "GB",
       {"+1 (555) 123-4567", "+1-555-123-4567"},
       "+15551234567",
       Library::notAsked,
       {0, 1}},
      {"no region, neither with \"+\"",
       "",
       {"555.123.4567", "1 555 123 4567"},
       "(555) 123-4567",
       Library::notAsked,
       {0}},
      {"with a region, a number without \"+\"",
       "US",
       {"555-123-4567"},
       "+15551234567",
       Library::asked,
       {0}},
      {"no region, one with \"+\"", "", {"555-123-4567"}, "+15551234567", Library::asked, {0}},
      {"\"+\" and other digits ending alike",
       "",
       {"+44 7700 904567"},
       "+15551234567",
       Library::asked,
       {}},
      {"a spelling with letters",
       "",
       {"+1 555 123 4567 ext. 8"},
       "+15551234567",
       Library::asked,
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool present : {true, false}) {
      int asked = 0;
      PhoneIndex index(c.region, [&] {
        ++asked;
        return present ? PhoneLibrary::besideExecutable() : nullptr;
      });
      for (std::uint32_t owner = 0; owner < c.stored.size(); ++owner) index.add(c.stored[owner], owner);
      const std::vector<std::uint32_t> found = index.find(c.wanted);
      const bool answered = present || c.library == Library::notAsked;
      EXPECT_EQ(found, answered ? c.found : std::vector<std::uint32_t>{})
          << (present ? "with" : "without") << " the library";
      EXPECT_EQ(index.find(c.wanted), found);
      EXPECT_EQ(asked, c.library == Library::asked ? 1 : 0);  // once at most, however many searches
    }
  }
}

TEST(PhoneNumbersTest, AModuleThatCannotBeUsedIsRefused) {
  EXPECT_FALSE(PhoneLibrary::load("/nonexistent/msgbridge_phone.so"));
  EXPECT_FALSE(PhoneLibrary::load("/dev/null"));
}

}  // namespace
}  // namespace msgbridge::platform
