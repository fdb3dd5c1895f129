#include "platform/linux/phone_numbers.h"

#include <phonenumbers/phonenumberutil.h>

#include <cstdlib>
#include <optional>

namespace msgbridge::platform {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// What a number means: its national significant number, and its country
// calling code when the text gave one (0 when it did not).
struct Meaning {
  std::string national;
  int country;
};

// Read in the region when there is one; a number the library cannot read
// (no region and no "+", or no valid number at all) is its digits as written.
std::optional<Meaning> meaning(std::string_view text, const std::string& region) {
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  std::string input(text);
  PhoneNumber number;
  // "ZZ" is the library's unknown region: it reads only numbers with "+".
  if (util.ParseAndKeepRawInput(input, region.empty() ? "ZZ" : region, &number) ==
      PhoneNumberUtil::NO_PARSING_ERROR) {
    std::string national;
    util.GetNationalSignificantNumber(number, &national);
    // The region's code is a guess; one the text wrote (with "+", an
    // international prefix, or plainly in front) is not.
    const bool guessed = number.country_code_source() == PhoneNumber::FROM_DEFAULT_COUNTRY;
    return Meaning{std::move(national), guessed ? 0 : number.country_code()};
  }
  util.NormalizeDigitsOnly(&input);
  if (input.empty()) return std::nullopt;
  return Meaning{std::move(input), 0};
}

}  // namespace

std::string regionOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  std::string_view territory = locale.substr(underscore + 1);
  territory = territory.substr(0, territory.find_first_of(".@"));
  if (territory.size() != 2) return {};
  std::string region;
  for (char c : territory) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return {};
    region += c;
  }
  return region;
}

std::string localeRegion() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return regionOfLocale(value);
  }
  return {};
}

PhoneIndex::PhoneIndex(std::string region) : region_(std::move(region)) {
  (void)PhoneNumberUtil::GetInstance();  // loads the metadata now, once
}

void PhoneIndex::add(std::string_view text, std::uint32_t owner) {
  std::optional<Meaning> number = meaning(text, region_);
  if (!number) return;
  std::vector<Filed>& filed = byNationalNumber_[std::move(number->national)];
  const bool again =
      !filed.empty() && filed.back().owner == owner && filed.back().country == number->country;
  if (!again) filed.push_back({owner, number->country});
}

std::vector<std::uint32_t> PhoneIndex::find(std::string_view text) const {
  std::vector<std::uint32_t> owners;
  std::optional<Meaning> number = meaning(text, region_);
  if (!number) return owners;
  auto filed = byNationalNumber_.find(number->national);
  if (filed == byNationalNumber_.end()) return owners;
  for (const Filed& entry : filed->second) {
    // Different country codes, both written, are different numbers.
    if (number->country == 0 || entry.country == 0 || number->country == entry.country) {
      if (owners.empty() || owners.back() != entry.owner) owners.push_back(entry.owner);
    }
  }
  return owners;
}

}  // namespace msgbridge::platform
