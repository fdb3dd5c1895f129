#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace msgbridge::testing {

// How the byte count of the text is written after the string's "+" tag.
enum class LengthForm {
  shortest,   // as the store's writer does: one byte up to 127, two up to 32767, else four
  oneByte,    // the count itself, 0 to 127
  twoBytes,   // 0x81, then 16 bits little-endian
  fourBytes,  // 0x82, then 32 bits little-endian
};

// The class chain ahead of the string, as newer stores write it.
enum class ClassChain {
  immutable,    // NSAttributedString, NSObject; then the string's class NSString
  mutableText,  // NSMutableAttributedString, NSAttributedString, NSObject; then
                // NSMutableString and NSString
};

// A message's attributedBody as the store holds it: the typed-stream header,
// the class chain, the text's bytes counted in the given form, then the
// attribute run that covers the text (naming the file transfer, when given,
// as an attachment's does). The text's bytes are taken as they are, so
// ill-formed UTF-8 can be archived too. A form that cannot hold the count
// throws std::invalid_argument.
std::vector<std::uint8_t> archivedText(std::string_view text,
                                       LengthForm form = LengthForm::shortest,
                                       ClassChain chain = ClassChain::immutable,
                                       std::optional<std::string_view> transferGuid = std::nullopt);

// The pieces archivedText joins, for archives of other shapes:
// archiveHead(chain) + lengthField(text.size(), form) + text
// + archiveTail(text, transferGuid).

// The header, the class chain and the string's class up to its "+" tag (0x2B),
// which is the last byte.
std::vector<std::uint8_t> archiveHead(ClassChain chain = ClassChain::immutable);

// The count in the given form.
std::vector<std::uint8_t> lengthField(std::uint64_t length, LengthForm form = LengthForm::shortest);

// What follows the text: the end of the string object and one attribute run
// covering the text, up to the end of the archive. The run holds the message
// part's number and, with a transfer GUID, the attachment's file transfer
// and writing direction.
std::vector<std::uint8_t> archiveTail(std::string_view text,
                                      std::optional<std::string_view> transferGuid = std::nullopt);

// The bytes of a text, for joining with the pieces above.
std::vector<std::uint8_t> bytesOf(std::string_view text);

// The byte strings one after the other.
std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts);

}  // namespace msgbridge::testing
