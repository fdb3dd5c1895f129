#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/linux/phone_library.h"

namespace msgbridge::platform {

// The region a POSIX locale name names, as an upper-case two-letter code:
// "en_GB.UTF-8" and "de_DE@euro" give "GB" and "DE"; "C", "POSIX", "C.UTF-8"
// and "en" give the empty text.
std::string regionOfLocale(std::string_view locale);

// The region of the process's locale: from the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; empty when none names one.
std::string localeRegion();

// Phone numbers filed so that finding one is a lookup, not a comparison with
// every number, and compared by what they mean rather than how they are
// spelled.
//
// Two numbers that both carry a country code are the same when code and
// national number agree. A number written without one matches any number
// with the same national number, whatever its country code. Such a number
// is read in `region` when there is one (which drops a national prefix such
// as the 0 of "07700 900123" in GB), else taken as its digits, so that
// "+1 (555) 123-4567", "+15551234567" and "555-123-4567" are one number in
// every region, and in none.
//
// What a number means is the phone number library's to say, and the library
// is slow to load and start, so it is asked as little as possible:
// - numbers are filed by their last four digits, and a number is compared
//   only with those that end alike. The library reads and drops prefixes
//   (international, country, national) at a number's front, never its end,
//   and its national numbers have four digits at least, so two spellings of
//   one number end alike. Only an extension changes the end, and it needs a
//   mark ("x", "ext", "#", ",", ";") that is no digit or separator: a number
//   spelled with anything but digits, separators (space - . ( )) and a
//   leading "+", or with fewer than four digits, is compared with every one.
// - two spellings of that kind decide alone when the library could not read
//   them differently: both with "+" and the same digits (it reads those
//   digits alone), or, with no region, both without "+" (it reads neither,
//   so each means its digits).
class PhoneIndex {
 public:
  // Gives the library; asked at most once, when a comparison first needs
  // it. Null when it cannot be had: such a comparison then finds nothing.
  using LibrarySource = std::function<const PhoneLibrary*()>;

  explicit PhoneIndex(std::string region,
                      LibrarySource library = &PhoneLibrary::besideExecutable);

  // Files a number under its owner. Owners are added in ascending order.
  void add(std::string_view text, std::uint32_t owner);

  // The owners of the numbers that are the same as this one, ascending,
  // each once.
  std::vector<std::uint32_t> find(std::string_view text) const;

 private:
  enum class Spelling {
    international,  // "+", then digits and separators
    national,       // digits and separators
    other,          // anything else, or no digit
  };

  struct Spelled {
    Spelling spelling = Spelling::other;
    std::string digits;  // the ASCII digits, for the first two spellings
  };

  struct Filed {
    std::string text;
    std::uint32_t owner;
    Spelled spelled;
    // The library's reading, once asked: a number or none.
    mutable std::optional<std::optional<PhoneMeaning>> meaning;
  };

  static Spelled spelled(std::string_view text);
  // The last four digits as a number, or nothing when the spelling does
  // not show them.
  [[nodiscard]] static std::optional<int> ending(const Spelled& spelled);

  // Whether the spellings alone tell that the numbers are the same or not.
  [[nodiscard]] std::optional<bool> sameBySpelling(const Spelled& a, const Spelled& b) const;
  // The filed numbers that may be the same as one so spelled, in order.
  std::vector<std::size_t> candidates(const Spelled& spelled) const;
  const PhoneLibrary* library() const;

  std::string region_;
  std::vector<Filed> filed_;
  std::unordered_map<int, std::vector<std::size_t>> byEnding_;  // last four digits
  std::vector<std::size_t> unfiled_;  // compared with every number
  LibrarySource source_;
  mutable std::optional<const PhoneLibrary*> library_;  // once asked
};

}  // namespace msgbridge::platform
