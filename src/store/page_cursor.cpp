#include "store/page_cursor.h"

#include <algorithm>

#include "store/stored_identifier.h"

namespace msgbridge {
namespace {

// A cursor's bytes: the version, the kind of page, its fields, then a check
// over all of those and the conversation's name. Numbers are 64 bits, most
// significant byte first; the whole is written as lower-case hexadecimal.
//   version 2, older: the position's date and key.
//   version 2, newer: seen, due's date and key, the anchor (32 bits, 0 for
//     none), how many keys are held (one byte), then each held key; then
//     the changes: their time, their key, and the position after.
//   version 1 (the release before), older as version 2; newer: seen, due's
//     date and key. Its check is over the identifier the store kept.
enum Version : std::uint8_t { first = 1, current = 2 };
enum Kind : std::uint8_t { older = 'o', newer = 'n', watch = 'w' };
// What a watch's cursor is bound to in place of a conversation: no handle
// can be this text, so it reads for no conversation, nor theirs for it.
constexpr std::string_view everyConversation = "\x01watch";
constexpr std::string_view digits = "0123456789abcdef";
using Bytes = std::vector<std::uint8_t>;

// FNV-1a, 64 bits.
class Fnv {
 public:
  void add(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= 0x100000001b3ULL;
  }
  void add(std::string_view text) {
    for (char c : text) add(static_cast<std::uint8_t>(c));
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Cut, lengthened or edited texts, and cursors of another conversation,
// fail it. It guards against mistakes, not against a host that means harm,
// which could ask for any page anyway: a cursor's numbers are only ever
// bound as statement parameters.
std::uint64_t check(const Bytes& bytes, std::string_view conversation) {
  Fnv fnv;
  for (std::uint8_t byte : bytes) fnv.add(byte);
  fnv.add(0);  // so that no conversation's text can continue the fields
  fnv.add(conversation);
  return fnv.value();
}

// The conversation as the host names it, whatever the store holds: an
// address as it is; a number as its digits after a "+", so that every way
// of writing it names one conversation.
std::string nameOf(std::string_view handle) {
  if (handle.find('@') != std::string_view::npos) return std::string(handle);
  std::string name = "+";
  std::copy_if(handle.begin(), handle.end(), std::back_inserter(name),
               [](char c) { return std::string_view(" -()+").find(c) == std::string_view::npos; });
  return name;
}

void put(Bytes& bytes, std::uint64_t number, int size = 8) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(number >> shift));
  }
}

std::string hexOf(const Bytes& bytes) {
  std::string out;
  for (std::uint8_t byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
  }
  return out;
}

std::string sealed(Bytes bytes, std::string_view handle) {
  put(bytes, check(bytes, nameOf(handle)));
  return hexOf(bytes);
}

// The bytes of a hexadecimal text in lower case, or nothing.
std::optional<Bytes> bytesOf(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  for (std::size_t k = 0; k < text.size(); k += 2) {
    const std::size_t high = digits.find(text[k]), low = digits.find(text[k + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

// Reads a cursor's fields in order, each only while bytes remain.
class Reader {
 public:
  explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> next(std::size_t size = 8) {
    if (bytes_.size() - at_ < size) return std::nullopt;
    std::uint64_t number = 0;
    for (std::size_t k = 0; k < size; ++k) number = number << 8 | bytes_[at_++];
    return number;
  }
  std::optional<std::int64_t> key() {
    const std::optional<std::uint64_t> number = next();
    if (!number) return std::nullopt;
    return static_cast<std::int64_t>(*number);
  }
  std::size_t at() const { return at_; }

 private:
  const Bytes& bytes_;
  std::size_t at_ = 0;
};

// The fields of a version's page, without the version, kind and check.
std::optional<PageCursor> fieldsOf(Version version, Kind kind, Reader& in) {
  const std::optional<std::int64_t> a = in.key(), b = in.key();
  if (!a || !b) return std::nullopt;
  if (kind == older) return OlderPage{{*a, *b}};
  const std::optional<std::int64_t> c = in.key();
  if (!c) return std::nullopt;
  NewerPage page{*a, {*b, *c}, {}, std::nullopt, std::nullopt};
  if (version == first) return page;
  const std::optional<std::uint64_t> anchor = in.next(4), count = in.next(1);
  if (!anchor || !count || *count > mostHeld) return std::nullopt;
  if (*anchor != 0) page.anchor = static_cast<std::uint32_t>(*anchor);
  for (std::uint64_t k = 0; k < *count; ++k) {
    const std::optional<std::int64_t> key = in.key();
    if (!key) return std::nullopt;
    page.held.push_back(*key);
  }
  const std::optional<std::int64_t> at = in.key(), key = in.key(), date = in.key(), id = in.key();
  if (!at || !key || !date || !id) return std::nullopt;
  page.changes = ChangesSince{*at, *key, {*date, *id}};
  return page;
}

}  // namespace

std::uint32_t guidHash(std::string_view guid) {
  Fnv fnv;
  fnv.add(guid);
  const auto hash = static_cast<std::uint32_t>(fnv.value() ^ fnv.value() >> 32);
  return hash != 0 ? hash : 1;
}

std::string cursorText(const OlderPage& page, std::string_view handle) {
  Bytes bytes{current, older};
  put(bytes, static_cast<std::uint64_t>(page.before.date));
  put(bytes, static_cast<std::uint64_t>(page.before.id));
  return sealed(std::move(bytes), handle);
}

Bytes newerBytes(const NewerPage& page, Kind kind) {
  Bytes bytes{current, kind};
  for (std::int64_t number : {page.seen, page.due.date, page.due.id}) {
    put(bytes, static_cast<std::uint64_t>(number));
  }
  put(bytes, page.anchor.value_or(0), 4);
  const std::size_t held = std::min(page.held.size(), mostHeld);
  put(bytes, held, 1);
  for (std::size_t k = 0; k < held; ++k) put(bytes, static_cast<std::uint64_t>(page.held[k]));
  // A cursor always carries where the changes stand: from one that kept
  // none, the next catch-up starts them where it stands.
  const ChangesSince changes = page.changes.value_or(ChangesSince{});
  for (std::int64_t number : {changes.at, changes.key, changes.after.date, changes.after.id}) {
    put(bytes, static_cast<std::uint64_t>(number));
  }
  return bytes;
}

std::string cursorText(const NewerPage& page, std::string_view handle) {
  return sealed(newerBytes(page, newer), handle);
}

std::string watchCursorText(const NewerPage& page) {
  Bytes bytes = newerBytes(page, watch);
  put(bytes, check(bytes, everyConversation));
  return hexOf(bytes);
}

// A text's version, kind and fields, the bytes its check is over and the
// check it holds; nothing for a text of no such shape.
struct Opened {
  Version version;
  Kind kind;
  PageCursor cursor;
  Bytes checked;
  std::uint64_t written;
};
std::optional<Opened> opened(std::string_view text) {
  std::optional<Bytes> bytes = bytesOf(text);
  if (!bytes || bytes->size() < 2) return std::nullopt;
  const auto version = static_cast<Version>((*bytes)[0]);
  const auto kind = static_cast<Kind>((*bytes)[1]);
  if (version < first || version > current || (kind != older && kind != newer && kind != watch) ||
      (kind == watch && version != current)) {
    return std::nullopt;
  }
  Reader in(*bytes);
  in.next(2);
  std::optional<PageCursor> cursor = fieldsOf(version, kind == watch ? newer : kind, in);
  const std::size_t end = in.at();
  const std::optional<std::uint64_t> written = in.next();
  if (!cursor || !written || in.at() != bytes->size()) return std::nullopt;
  bytes->resize(end);
  return Opened{version, kind, std::move(*cursor), std::move(*bytes), *written};
}

std::optional<PageCursor> readCursor(std::string_view text, std::string_view handle) {
  if (text.empty()) return LatestPage{};
  std::optional<Opened> cursor = opened(text);
  if (!cursor || cursor->kind == watch) return std::nullopt;
  // The release before bound its cursors to the identifier the store kept
  // the conversation under, which was the handle or its number without
  // punctuation.
  std::vector<std::string> names;
  if (cursor->version != first) {
    names.push_back(nameOf(handle));
  } else {
    names.emplace_back(handle);
    if (std::optional<std::string> number = withoutPunctuation(handle)) names.push_back(*number);
  }
  for (const std::string& name : names) {
    if (check(cursor->checked, name) == cursor->written) return std::move(cursor->cursor);
  }
  return std::nullopt;
}

std::optional<NewerPage> readWatchCursor(std::string_view text) {
  std::optional<Opened> cursor = opened(text);
  if (!cursor || cursor->kind != watch ||
      check(cursor->checked, everyConversation) != cursor->written) {
    return std::nullopt;
  }
  return std::get<NewerPage>(std::move(cursor->cursor));
}

}  // namespace msgbridge
