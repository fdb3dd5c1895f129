#include "platform/linux/phone_numbers.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace msgbridge::platform {
namespace {

constexpr std::size_t endingDigits = 4;

bool sameNumber(const std::optional<PhoneMeaning>& a, const std::optional<PhoneMeaning>& b) {
  if (!a || !b || a->national != b->national) return false;
  // Different country codes, both written, are different numbers.
  return a->country == 0 || b->country == 0 || a->country == b->country;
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

PhoneIndex::PhoneIndex(std::string region, LibrarySource library)
    : region_(std::move(region)), source_(std::move(library)) {}

PhoneIndex::Spelled PhoneIndex::spelled(std::string_view text) {
  Spelled result;
  bool plus = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      result.digits += c;
    } else if (c == '+' && i == 0) {
      plus = true;
    } else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')') {
      return {};
    }
  }
  if (result.digits.empty()) return {};
  result.spelling = plus ? Spelling::international : Spelling::national;
  return result;
}

std::optional<int> PhoneIndex::ending(const Spelled& spelled) {
  if (spelled.spelling == Spelling::other || spelled.digits.size() < endingDigits) {
    return std::nullopt;
  }
  int value = 0;
  for (char digit : std::string_view(spelled.digits).substr(spelled.digits.size() - endingDigits)) {
    value = value * 10 + (digit - '0');
  }
  return value;
}

void PhoneIndex::add(std::string_view text, std::uint32_t owner) {
  const std::size_t index = filed_.size();
  Filed& filed = filed_.emplace_back(Filed{std::string(text), owner, spelled(text), std::nullopt});
  if (std::optional<int> key = ending(filed.spelled)) {
    byEnding_[*key].push_back(index);
  } else {
    unfiled_.push_back(index);
  }
}

std::optional<bool> PhoneIndex::sameBySpelling(const Spelled& a, const Spelled& b) const {
  // The library reads a number with "+" by its digits alone, whatever else
  // the text holds between them.
  if (a.spelling == Spelling::international && b.spelling == Spelling::international &&
      a.digits == b.digits) {
    return true;
  }
  // With no region it reads no number without "+": each is its digits.
  if (region_.empty() && a.spelling == Spelling::national && b.spelling == Spelling::national) {
    return a.digits == b.digits;
  }
  return std::nullopt;
}

std::vector<std::size_t> PhoneIndex::candidates(const Spelled& spelled) const {
  std::vector<std::size_t> all;
  const std::optional<int> key = ending(spelled);
  if (!key) {
    all.resize(filed_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
  }
  auto alike = byEnding_.find(*key);
  if (alike == byEnding_.end()) return unfiled_;
  std::ranges::merge(alike->second, unfiled_, std::back_inserter(all));
  return all;
}

const PhoneLibrary* PhoneIndex::library() const {
  if (!library_) library_ = source_ ? source_() : nullptr;
  return *library_;
}

std::vector<std::uint32_t> PhoneIndex::find(std::string_view text) const {
  const Spelled wanted = spelled(text);
  std::optional<std::optional<PhoneMeaning>> meaning;  // the library's reading of the text
  std::vector<std::uint32_t> owners;
  for (std::size_t index : candidates(wanted)) {
    const Filed& filed = filed_[index];
    if (!owners.empty() && owners.back() == filed.owner) continue;  // found already
    std::optional<bool> same = sameBySpelling(wanted, filed.spelled);
    if (!same) {
      const PhoneLibrary* reader = library();
      // An answer with some owners missing could name the wrong one.
      if (reader == nullptr) return {};
      if (!meaning) meaning = reader->meaning(text, region_);
      if (!filed.meaning) filed.meaning = reader->meaning(filed.text, region_);
      same = sameNumber(*meaning, *filed.meaning);
    }
    if (*same) owners.push_back(filed.owner);
  }
  return owners;
}

}  // namespace msgbridge::platform
