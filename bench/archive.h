#pragma once

// Archived rich text as Messages keeps it in attributedBody: a typed-stream
// archive holding the string first, then one attribute run over all of it.
// Shared by the store generator and the microbenchmarks.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace msgbridge::bench {

// UTF-16 code units of UTF-8 text (the unit of the archive's attribute runs).
inline std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

// A count as the archive writes it: one byte below 0x80, else 0x81 and two
// bytes, or 0x82 and four, least significant first.
inline void appendCount(std::string& out, std::uint64_t n) {
  if (n < 0x80) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    out += '\x81';
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8 & 0xFF);
  } else {
    out += '\x82';
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(n >> shift & 0xFF);
  }
}

inline void appendBytes(std::string& out, std::initializer_list<unsigned char> bytes) {
  for (unsigned char b : bytes) out += static_cast<char>(b);
}

inline void appendClass(std::string& out, std::string_view name) {
  out += static_cast<char>(name.size());
  out += name;
}

// The archive of a text; an attachment's also names its file transfer.
inline std::string archive(std::string_view text, bool attachment, std::string_view transferGuid) {
  std::string out;
  out.reserve(text.size() + 256);
  appendBytes(out, {0x04, 0x0B});
  out += "streamtyped";
  appendBytes(out, {0x81, 0xE8, 0x03, 0x84, 0x01, 0x40, 0x84, 0x84, 0x84});
  appendClass(out, "NSAttributedString");
  appendBytes(out, {0x00, 0x84, 0x84});
  appendClass(out, "NSObject");
  appendBytes(out, {0x00, 0x85, 0x92, 0x84, 0x84, 0x84});
  appendClass(out, "NSString");
  appendBytes(out, {0x01, 0x94, 0x84, 0x01, 0x2B});
  appendCount(out, text.size());
  out += text;
  // One attribute run over the whole string: its length in UTF-16 units, then
  // the attribute dictionary.
  appendBytes(out, {0x86, 0x84, 0x02, 'i', 'I', 0x01});
  appendCount(out, utf16Length(text));
  appendBytes(out, {0x92, 0x84, 0x84, 0x84});
  appendClass(out, "NSDictionary");
  appendBytes(out, {0x00, 0x94, 0x84, 0x01, 0x69});
  out += static_cast<char>(attachment ? 0x03 : 0x01);
  appendBytes(out, {0x92, 0x84, 0x96, 0x96});
  appendClass(out, "__kIMMessagePartAttributeName");
  appendBytes(out, {0x86, 0x92, 0x84, 0x84, 0x84});
  appendClass(out, "NSNumber");
  appendBytes(out, {0x00, 0x84, 0x84});
  appendClass(out, "NSValue");
  appendBytes(out, {0x00, 0x94, 0x84, 0x01, 0x2A, 0x84, 0x99, 0x99, 0x00, 0x86});
  if (attachment) {
    appendBytes(out, {0x92, 0x84, 0x96, 0x96});
    appendClass(out, "__kIMFileTransferGUIDAttributeName");
    appendBytes(out, {0x86, 0x92, 0x84, 0x96, 0x96});
    std::string transfer = "at_0_" + std::string(transferGuid);
    appendCount(out, transfer.size());
    out += transfer;
    appendBytes(out, {0x86, 0x92, 0x84, 0x96, 0x96});
    appendClass(out, "__kIMBaseWritingDirectionAttributeName");
    appendBytes(out, {0x86, 0x92, 0x84, 0x9A, 0x9B, 0x9B, 0xFF, 0x86});
  }
  appendBytes(out, {0x86, 0x86});
  return out;
}


}  // namespace msgbridge::bench
