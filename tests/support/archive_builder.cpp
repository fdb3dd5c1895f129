#include "support/archive_builder.h"

#include <stdexcept>
#include <string>

namespace msgbridge::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Typed-stream tags: a new object, class or shared string follows; the end
// of a class chain; the end of an object; 0x92 + n refers back to the n-th
// shared item. The back-references follow the writer's pattern, but nothing
// in the tool reads them, so they are not checked against real stores.
constexpr std::uint8_t newItem = 0x84;
constexpr std::uint8_t nil = 0x85;
constexpr std::uint8_t endOfObject = 0x86;
constexpr std::uint8_t reference = 0x92;

// Byte by byte: GCC 12 at -O3 takes a range insert here for an access out of
// bounds, and warns.
void append(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// A class of the chain written for the first time: its name and version.
void newClass(Bytes& out, std::string_view name, std::uint8_t version) {
  out.push_back(newItem);
  out.push_back(newItem);
  out.push_back(static_cast<std::uint8_t>(name.size()));
  append(out, name);
  out.push_back(version);
}

// Integers as the writer stores them: small ones in one byte, then 0x81 with
// 16 bits or 0x82 with 32 bits, little-endian.
Bytes integer(std::uint64_t value, LengthForm form) {
  if (form == LengthForm::shortest) {
    form = value <= 0x7F ? LengthForm::oneByte
         : value <= 0x7FFF ? LengthForm::twoBytes
                           : LengthForm::fourBytes;
  }
  switch (form) {
    case LengthForm::oneByte:
      if (value > 0x7F) break;
      return {static_cast<std::uint8_t>(value)};
    case LengthForm::twoBytes:
      if (value > 0xFFFF) break;
      return {0x81, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    case LengthForm::fourBytes:
      if (value > 0xFFFFFFFF) break;
      return {0x82, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    case LengthForm::shortest:
      break;
  }
  throw std::invalid_argument("length " + std::to_string(value) + " does not fit the form");
}

// Attribute runs count UTF-16 code units: one per scalar, two above U+FFFF.
std::uint64_t utf16Length(std::string_view text) {
  std::uint64_t units = 0;
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// A string of the shared table, written for the first time.
void sharedString(Bytes& out, std::string_view text) {
  out.insert(out.end(), {reference, newItem, reference + 4, reference + 4});
  Bytes count = integer(text.size(), LengthForm::shortest);
  out.insert(out.end(), count.begin(), count.end());
  append(out, text);
  out.push_back(endOfObject);
}

}  // namespace

Bytes archiveHead(ClassChain chain) {
  Bytes out = {0x04, 0x0B};
  append(out, "streamtyped");
  out.insert(out.end(), {0x81, 0xE8, 0x03});  // the writer's version, 1000
  out.insert(out.end(), {newItem, 0x01, '@'});  // one object follows
  out.push_back(newItem);                       // the attributed string, of a new class
  if (chain == ClassChain::mutableText) newClass(out, "NSMutableAttributedString", 0);
  newClass(out, "NSAttributedString", 0);
  newClass(out, "NSObject", 0);
  out.push_back(nil);
  out.push_back(reference);  // its first field is an object too: the string
  out.push_back(newItem);
  if (chain == ClassChain::mutableText) {
    newClass(out, "NSMutableString", 1);
    newClass(out, "NSString", 1);
    out.push_back(reference + 3);  // superclass NSObject, seen before
  } else {
    newClass(out, "NSString", 1);
    out.push_back(reference + 2);
  }
  out.insert(out.end(), {newItem, 0x01, '+'});  // counted bytes follow
  return out;
}

Bytes lengthField(std::uint64_t length, LengthForm form) { return integer(length, form); }

Bytes archiveTail(std::string_view text, std::optional<std::string_view> transferGuid) {
  Bytes out;
  // Room for the whole tail up front, which also spares GCC 12 at -O3 a
  // false warning of an access out of bounds.
  out.reserve(64);
  out.push_back(endOfObject);
  // One run, "iI": from the first character over the whole text.
  out.insert(out.end(), {newItem, 0x02, 'i', 'I', 0x01});
  Bytes runLength = integer(utf16Length(text), LengthForm::shortest);
  out.insert(out.end(), runLength.begin(), runLength.end());
  // The run's attributes: a dictionary holding the message part's number,
  // and an attachment's file transfer and writing direction.
  out.insert(out.end(), {reference, newItem});
  newClass(out, "NSDictionary", 0);
  const std::uint8_t entries = transferGuid ? 3 : 1;
  out.insert(out.end(), {reference + 2, newItem, 0x01, 'i', entries});
  sharedString(out, "__kIMMessagePartAttributeName");
  out.insert(out.end(), {reference, newItem});
  newClass(out, "NSNumber", 0);
  newClass(out, "NSValue", 0);
  out.insert(out.end(), {reference + 2, newItem, 0x01, '*', newItem, reference + 7,
                         reference + 7, 0x00, endOfObject});
  if (transferGuid) {
    sharedString(out, "__kIMFileTransferGUIDAttributeName");
    sharedString(out, "at_0_" + std::string(*transferGuid));
    sharedString(out, "__kIMBaseWritingDirectionAttributeName");
    out.insert(out.end(), {reference, newItem, reference + 8, reference + 9, reference + 9, 0xFF,
                           endOfObject});
  }
  out.insert(out.end(), {endOfObject, endOfObject});
  return out;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes archivedText(std::string_view text, LengthForm form, ClassChain chain,
                   std::optional<std::string_view> transferGuid) {
  return joined({archiveHead(chain), lengthField(text.size(), form), bytesOf(text),
                 archiveTail(text, transferGuid)});
}

}  // namespace msgbridge::testing
