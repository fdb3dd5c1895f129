// isoTime over 64-bit timestamps: the text always has the reply form, and
// matches a calendar worked out here in integers, independently of it.
#include <cstdint>
#include <string>

#include "harness.h"
#include "store/iso_time.h"

namespace {

using msgbridge::appleEpoch;
using msgbridge::fuzzing::require;

constexpr std::int64_t mostSeconds = 100000000000;      // larger timestamps count nanoseconds
constexpr std::int64_t earliest = -62135596800;         // 0001-01-01T00:00:00Z
constexpr std::int64_t perSecond = 1000000000;

// Days from 1970-01-01 to a civil date, in the proleptic Gregorian calendar.
struct Civil {
  std::int64_t year;
  unsigned month, day;
};

Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The reply text of a Unix second, without any clamping.
std::string textOf(std::int64_t unix) {
  const std::int64_t days = floorDiv(unix, 86400);
  const std::int64_t second = unix - days * 86400;
  const Civil date = civilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(second / 3600), static_cast<long long>(second / 60 % 60),
                static_cast<long long>(second % 60));
  return text;
}

bool isDigits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

unsigned number(const std::string& text, std::size_t from, std::size_t count) {
  return static_cast<unsigned>(std::stoul(text.substr(from, count)));
}

unsigned daysIn(unsigned year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DDTHH:MM:SSZ" with every field in its range.
void requireShape(const std::string& text) {
  require(text.size() == 20);
  require(isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) && text[7] == '-' &&
          isDigits(text, 8, 2) && text[10] == 'T' && isDigits(text, 11, 2) && text[13] == ':' &&
          isDigits(text, 14, 2) && text[16] == ':' && isDigits(text, 17, 2) && text[19] == 'Z');
  const unsigned year = number(text, 0, 4), month = number(text, 5, 2);
  require(year >= 1);
  require(month >= 1 && month <= 12);
  const unsigned day = number(text, 8, 2);
  require(day >= 1 && day <= daysIn(year, month));
  require(number(text, 11, 2) < 24 && number(text, 14, 2) < 60 && number(text, 17, 2) < 60);
}

void check(std::int64_t timestamp) {
  const std::string text = msgbridge::isoTime(timestamp);
  requireShape(text);
  if (timestamp <= mostSeconds) {
    // Exact: seconds that fit a double exactly, clamped at the start of year 1.
    const std::int64_t unix = timestamp < earliest - appleEpoch ? earliest : timestamp + appleEpoch;
    require(text == textOf(unix));
  } else {
    // The conversion to double may land on the next or previous second.
    const std::int64_t unix = floorDiv(timestamp, perSecond) + appleEpoch;
    require(text == textOf(unix) || text == textOf(unix - 1) || text == textOf(unix + 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first 8 bytes are the timestamp, little-endian; fewer are padded with zeros.
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) bits |= std::uint64_t{data[i]} << (8 * i);
  const auto timestamp = static_cast<std::int64_t>(bits);
  check(timestamp);
  // Its neighbours too, where the unit and the clamp change.
  if (timestamp != INT64_MAX) check(timestamp + 1);
  if (timestamp != INT64_MIN) check(timestamp - 1);
  return 0;
}
