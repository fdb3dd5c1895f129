#include "text/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace msgbridge {
namespace {

using testing::archivedText;
using testing::archiveHead;
using testing::archiveTail;
using testing::bytesOf;
using testing::ClassChain;
using testing::joined;
using testing::LengthForm;
using testing::lengthField;

using Archive = std::vector<std::uint8_t>;

// The 13 bytes every archive begins with.
Archive header() {
  const Archive head = archiveHead();
  return Archive(head.begin(), head.begin() + 13);
}

// The shortest archive the scan reads: the header, the class name, four bytes
// it skips, the "+" tag, then the length field and the text.
Archive minimal(const Archive& field, std::string_view text,
                std::string_view skipped = "\x01\x94\x84\x01") {
  return joined({header(), bytesOf("NSString"), bytesOf(skipped), {0x2B}, field, bytesOf(text)});
}

// The archive of "hi" with its first bytes replaced.
Archive withStart(const Archive& start) {
  Archive archive = archivedText("hi");
  std::copy(start.begin(), start.end(), archive.begin());
  return archive;
}

TEST(ArchiveTest, ReadsTheCountedTextAfterTheFirstStringClass) {
  const std::string long300(300, 'x');
  const std::string long40000(40000, 'y');
  const std::string uncleaned = " \uFFFC x\u00A0\n";
  const Archive head = archiveHead();
  struct Case {
    const char* name;
    Archive archive;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"immutable chain", archivedText("hello"), "hello"},
      {"mutable chain", archivedText("hello", LengthForm::shortest, ClassChain::mutableText), "hello"},
      {"two-byte length", archivedText("hello", LengthForm::twoBytes), "hello"},
      {"four-byte length", archivedText("hello", LengthForm::fourBytes), "hello"},
      {"mutable chain, four bytes",
       archivedText("hello", LengthForm::fourBytes, ClassChain::mutableText), "hello"},
      {"300 bytes take two", archivedText(long300), long300},
      {"40000 bytes take four", archivedText(long40000), long40000},
      {"two-byte count read unsigned", archivedText(long40000, LengthForm::twoBytes), long40000},
      {"empty", archivedText(""), ""},
      {"zero byte is a character", archivedText(std::string_view("a\0b", 3)), std::string("a\0b", 3)},
      {"multi-byte", archivedText("h\u00E9llo \U0001F600"), "h\u00E9llo \U0001F600"},
      {"nothing cleaned here", archivedText(uncleaned), uncleaned},
      {"the smallest archive", minimal({0x05}, "hello"), "hello"},
      {"skipped bytes of any value", minimal({0x05}, "hello", std::string_view("\xFF\x2B\x00\x80", 4)), "hello"},
      // where the data ends
      {"text ends at the last byte", joined({head, lengthField(5), bytesOf("hello")}), "hello"},
      {"one byte short", joined({head, lengthField(6), bytesOf("hello")}), std::nullopt},
      {"two-byte form ends at the last byte", joined({head, {0x81, 0x00, 0x00}}), ""},
      {"two-byte field cut", joined({head, {0x81, 0x05}}), std::nullopt},
      {"four-byte field cut", joined({head, {0x82, 0x05, 0x00, 0x00}}), std::nullopt},
      {"four-byte count past the end", joined({head, {0x82, 0xFF, 0xFF, 0xFF, 0xFF}, bytesOf("hello")}),
       std::nullopt},
      {"no length field", head, std::nullopt},
      {"marker is the last byte", minimal({}, ""), std::nullopt},
      {"class name ends the data", joined({header(), bytesOf("NSString")}), std::nullopt},
      // length forms not accepted
      {"0x80", joined({head, {0x80, 0x05}, bytesOf("hello"), archiveTail("hello")}), std::nullopt},
      {"0x83", joined({head, {0x83, 0x05}, bytesOf("hello"), archiveTail("hello")}), std::nullopt},
      {"0xFF", joined({head, {0xFF, 0x05}, bytesOf("hello"), archiveTail("hello")}), std::nullopt},
      // not UTF-8
      {"lone 0xFF", archivedText("\xFF"), std::nullopt},
      {"truncated sequence", archivedText("ab\xE2\x82"), std::nullopt},
      {"overlong", archivedText("\xC0\xAF"), std::nullopt},
      {"surrogate", archivedText("\xED\xA0\x80"), std::nullopt},
      {"above U+10FFFF", archivedText("\xF4\x90\x80\x80"), std::nullopt},
      {"stray continuation", archivedText("a\x80"), std::nullopt},
      // only the first class name counts
      {"first without marker, then a good one",
       joined({header(), bytesOf("NSString\x01\x94\x84\x01\x2A\x05hello"),
               bytesOf("NSString\x01\x94\x84\x01\x2B\x05hello")}),
       std::nullopt},
      {"first with a bad length form, then a good one",
       joined({header(), bytesOf("NSString\x01\x94\x84\x01\x2B\x83hello"),
               bytesOf("NSString\x01\x94\x84\x01\x2B\x05hello")}),
       std::nullopt},
      // the header
      {"13 header bytes only", header(), std::nullopt},
      {"header and one byte", joined({header(), {0x2B}}), std::nullopt},
      {"12 bytes", [] { Archive a = header(); a.pop_back(); return a; }(), std::nullopt},
      {"no bytes", Archive{}, std::nullopt},
      {"other first byte", withStart({0x05}), std::nullopt},
      {"other name", withStart(joined({{0x04, 0x0B}, bytesOf("streamtypee")})), std::nullopt},
      {"no class name", joined({header(), bytesOf("NSStrin\x01\x94\x84\x01\x2B\x02hi")}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.archive), c.expected) << c.name;
}

TEST(ArchiveTest, EveryCutIsNothingWithoutReadingPastIt) {
  // Each cut is copied into a block of exactly its size, so that a read past
  // the end shows under AddressSanitizer.
  for (LengthForm form : {LengthForm::oneByte, LengthForm::twoBytes, LengthForm::fourBytes}) {
    const Archive whole = joined({archiveHead(), lengthField(5, form), bytesOf("hello")});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      auto block = std::make_unique<std::uint8_t[]>(cut);
      std::copy_n(whole.begin(), cut, block.get());
      EXPECT_EQ(words(std::span<const std::uint8_t>(block.get(), cut)), std::nullopt) << cut;
    }
    EXPECT_EQ(words(whole), "hello");
  }
}

TEST(WordsTest, ChoosesTheSourceAndCleans) {
  const Value none;
  const Value readable = archivedText("from the body");
  const Value unreadable = archivedText("\xFF");
  struct Case {
    const char* name;
    Value text;
    Value body;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"text wins over body", std::string("hello"), readable, "hello"},
      {"text cleaned", std::string("  hi\uFFFC \n"), none, "hi"},
      {"replacement removed inside", std::string("a\uFFFCb\uFFFC"), none, "ab"},
      {"blanks inside kept", std::string("\u3000a \u00A0 b\u2029"), none, "a \u00A0 b"},
      {"next line trimmed", std::string("\u0085x\u0085"), none, "x"},
      {"only U+FFFC: empty, body not read", std::string("\uFFFC"), readable, ""},
      {"only blanks: empty, body not read", std::string(" \t "), readable, ""},
      {"empty text, no body", std::string(), none, ""},
      {"empty text, body a text", std::string(), std::string("x"), ""},
      {"empty text, body an integer", std::string(), std::int64_t{5}, ""},
      {"empty text, readable body", std::string(), readable, "from the body"},
      {"empty text, unreadable body", std::string(), unreadable, std::nullopt},
      {"empty text, empty byte string", std::string(), Bytes{}, std::nullopt},
      {"no text, readable body", none, readable, "from the body"},
      {"no text, no body", none, none, std::nullopt},
      {"no text, body a text", none, std::string("x"), std::nullopt},
      {"integer text is no text", std::int64_t{42}, none, std::nullopt},
      {"integer text, readable body", std::int64_t{42}, readable, "from the body"},
      {"byte string text is no text", Bytes{'h', 'i'}, none, std::nullopt},
      {"body cleaned", none, archivedText("  hi\uFFFC\n"), "hi"},
      {"body of blank, U+FFFC, blank", none, archivedText(" \uFFFC "), ""},
      {"body of length 0", none, archivedText(""), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.text, c.body), c.expected) << c.name;
}

}  // namespace
}  // namespace msgbridge
