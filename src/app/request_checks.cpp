#include "app/request_checks.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

#include "app/stop.h"
#include "text/characters.h"
#include "text/json_integer.h"
#include "text/unicode.h"

namespace msgbridge {
namespace {

constexpr std::size_t mostCharacters = 254;
constexpr std::string_view notAPerson = "urn:";
constexpr std::size_t fewestNumbers = 7;
constexpr std::string_view phonePunctuation = "+-() ";
constexpr std::size_t mostHandles = 60;

// A character is a number when its first scalar has a numeric type: the
// digits of every script, and also fractions, Roman numerals, CJK numerals.
bool isNumber(std::string_view character) {
  auto s = reinterpret_cast<const std::uint8_t*>(character.data());
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, static_cast<std::int32_t>(std::min<std::size_t>(character.size(), 4)), c);
  return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Characters are compared whole: a hyphen carrying a combining mark is no hyphen.
bool isPhonePunctuation(std::string_view character) {
  return character.size() == 1 && phonePunctuation.find(character[0]) != std::string_view::npos;
}

}  // namespace

bool looksLikeAPerson(std::string_view handle) {
  if (handle.empty()) return false;
  // One walk gathers all the tests below need; only the length may end it early.
  std::size_t count = 0;
  std::size_t numbers = 0;
  bool hasAt = false;
  bool onlyPhoneCharacters = true;
  Characters walk(handle);
  while (std::optional<std::string_view> character = walk.next()) {
    if (++count > mostCharacters) return false;
    if (*character == "@") hasAt = true;
    if (isNumber(*character)) {
      ++numbers;
    } else if (!isPhonePunctuation(*character)) {
      onlyPhoneCharacters = false;
    }
  }
  // The prefix is compared in characters: "urn:" followed by a mark on the colon is not it.
  if (handle.starts_with(notAPerson) && firstCharacters(handle, notAPerson.size()) == notAPerson) {
    return false;
  }
  if (hasAt) return true;
  return numbers >= fewestNumbers && onlyPhoneCharacters;
}

std::vector<std::string> handles(const Request& in) {
  if (!in.is_object()) stop(Stop::badInput);
  auto found = in.find("handles");
  if (found == in.end() || !found->is_array()) stop(Stop::badInput);
  const Request& list = *found;
  if (list.empty() || list.size() > mostHandles) stop(Stop::badInput);
  std::vector<std::string> accepted;
  accepted.reserve(list.size());
  for (const Request& entry : list) {
    if (!entry.is_string() || !looksLikeAPerson(entry.get_ref<const std::string&>())) {
      stop(Stop::badInput);
    }
    accepted.push_back(entry.get<std::string>());
  }
  return accepted;
}

std::optional<std::vector<std::string>> someHandles(const Request& in) {
  if (!in.is_object() || !in.contains("handles")) return std::nullopt;
  return handles(in);
}

std::optional<NewerPage> watchFrom(const Request& in) {
  if (!in.is_object()) return std::nullopt;
  auto found = in.find("newer");
  if (found == in.end()) return std::nullopt;
  if (!found->is_string()) stop(Stop::badInput);
  std::optional<NewerPage> cursor = readWatchCursor(found->get_ref<const std::string&>());
  if (!cursor) stop(Stop::badInput);
  return cursor;
}

std::string handle(const Request& in) {
  if (!in.is_object()) stop(Stop::badInput);
  auto found = in.find("handle");
  if (found == in.end() || !found->is_string() ||
      !looksLikeAPerson(found->get_ref<const std::string&>())) {
    stop(Stop::badInput);
  }
  return found->get<std::string>();
}

bool flag(const Request& in, std::string_view key) {
  if (!in.is_object()) return false;
  auto found = in.find(key);
  return found != in.end() && found->is_boolean() && found->get<bool>();
}

std::optional<PageCursor> page(const Request& in, std::string_view handle) {
  if (!in.is_object()) return std::nullopt;
  auto found = in.find("page");
  if (found == in.end()) return std::nullopt;
  if (!found->is_string()) stop(Stop::badInput);
  std::optional<PageCursor> cursor = readCursor(found->get_ref<const std::string&>(), handle);
  if (!cursor) stop(Stop::badInput);
  return cursor;
}

std::int64_t limit(const Request& in, std::int64_t most, std::int64_t usual) {
  if (!in.is_object()) return usual;
  auto found = in.find("limit");
  if (found == in.end()) return usual;
  std::optional<std::int64_t> value = jsonInteger(*found);
  if (!value) return usual;
  return std::clamp<std::int64_t>(*value, 1, most);
}

}  // namespace msgbridge
