#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace msgbridge::platform {

// The region a POSIX locale name names, as an upper-case two-letter code:
// "en_GB.UTF-8" and "de_DE@euro" give "GB" and "DE"; "C", "POSIX", "C.UTF-8"
// and "en" give the empty text.
std::string regionOfLocale(std::string_view locale);

// The region of the process's locale: from the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; empty when none names one.
std::string localeRegion();

// Phone numbers filed by what they mean rather than how they are spelled,
// so that finding one is a lookup, not a comparison with every number.
//
// Two numbers that both carry a country code are the same when code and
// national number agree. A number written without one matches any number
// with the same national number, whatever its country code. Such a number
// is read in `region` when there is one (which drops a national prefix such
// as the 0 of "07700 900123" in GB), else taken as its digits, so that
// "+1 (555) 123-4567", "+15551234567" and "555-123-4567" are one number in
// every region, and in none.
//
// Building an index loads the phone number library's metadata, which costs
// tens of milliseconds: build one only when a number is to be looked up.
class PhoneIndex {
 public:
  explicit PhoneIndex(std::string region);

  // Files a number under its owner. Owners are added in ascending order.
  void add(std::string_view text, std::uint32_t owner);

  // The owners of the numbers that are the same as this one, ascending,
  // each once.
  std::vector<std::uint32_t> find(std::string_view text) const;

 private:
  struct Filed {
    std::uint32_t owner;
    int country;  // 0 when the number was written without a country code
  };

  std::string region_;
  std::unordered_map<std::string, std::vector<Filed>> byNationalNumber_;
};

}  // namespace msgbridge::platform
