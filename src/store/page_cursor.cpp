#include "store/page_cursor.h"

#include <vector>

namespace msgbridge {
namespace {

// A cursor's bytes: the version, the kind of page, its numbers (64 bits each,
// most significant byte first), then a check over all of those and the
// conversation. Written as lower-case hexadecimal.
constexpr std::uint8_t version = 1;
enum Kind : std::uint8_t { older = 'o', newer = 'n' };
constexpr std::string_view digits = "0123456789abcdef";

// FNV-1a, 64 bits: cut, lengthened or edited texts, and cursors of another
// conversation, fail it. It guards against mistakes, not against a host that
// means harm, which could ask for any page anyway: a cursor's numbers are
// only ever bound as statement parameters.
std::uint64_t check(const std::vector<std::uint8_t>& bytes, std::string_view conversation) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (std::uint8_t byte : bytes) add(byte);
  add(0);  // so that no conversation's text can continue the numbers
  for (char c : conversation) add(static_cast<std::uint8_t>(c));
  return hash;
}

void put(std::vector<std::uint8_t>& bytes, std::uint64_t number) {
  for (int shift = 56; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(number >> shift));
  }
}

std::uint64_t get(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t number = 0;
  for (std::size_t k = 0; k < 8; ++k) number = number << 8 | bytes[at + k];
  return number;
}

std::string text(Kind kind, const std::vector<std::int64_t>& numbers,
                 std::string_view conversation) {
  std::vector<std::uint8_t> bytes{version, kind};
  for (std::int64_t number : numbers) put(bytes, static_cast<std::uint64_t>(number));
  put(bytes, check(bytes, conversation));
  std::string out;
  for (std::uint8_t byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
  }
  return out;
}

// The bytes of a hexadecimal text in lower case, or nothing.
std::optional<std::vector<std::uint8_t>> bytesOf(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t k = 0; k < text.size(); k += 2) {
    const std::size_t high = digits.find(text[k]), low = digits.find(text[k + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

// How many numbers each kind holds.
constexpr std::size_t numbersOf(Kind kind) { return kind == older ? 2 : 3; }

}  // namespace

std::string cursorText(const OlderPage& page, std::string_view conversation) {
  return text(older, {page.before.date, page.before.id}, conversation);
}

std::string cursorText(const NewerPage& page, std::string_view conversation) {
  return text(newer, {page.seen, page.due.date, page.due.id}, conversation);
}

std::optional<PageCursor> readCursor(std::string_view text, std::string_view conversation) {
  if (text.empty()) return LatestPage{};
  std::optional<std::vector<std::uint8_t>> bytes = bytesOf(text);
  if (!bytes || bytes->size() < 2 || (*bytes)[0] != version) return std::nullopt;
  const auto kind = static_cast<Kind>((*bytes)[1]);
  if (kind != older && kind != newer) return std::nullopt;
  const std::size_t end = 2 + 8 * numbersOf(kind);
  if (bytes->size() != end + 8) return std::nullopt;
  const std::uint64_t written = get(*bytes, end);
  bytes->resize(end);
  if (check(*bytes, conversation) != written) return std::nullopt;
  auto number = [&bytes](std::size_t k) {
    return static_cast<std::int64_t>(get(*bytes, 2 + 8 * k));
  };
  if (kind == older) return OlderPage{{number(0), number(1)}};
  return NewerPage{number(0), {number(1), number(2)}};
}

}  // namespace msgbridge
