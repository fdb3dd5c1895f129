#include "platform/property_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <random>
#include <string>

#include "support/property_list_builder.h"

namespace msgbridge::platform {
namespace {

namespace plist = testing::plist;
using Bytes = std::vector<std::uint8_t>;
using testing::binaryPropertyList;

// What the reader gives for a list written with these values: its
// dictionaries sorted by key.
PropertyList sorted(PropertyList value) {
  for (auto& [key, entry] : value.entries) entry = sorted(std::move(entry));
  for (PropertyList& item : value.items) item = sorted(std::move(item));
  std::sort(value.entries.begin(), value.entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return value;
}

// A list shaped like Messages' message_summary_info of an edited message:
// nested dictionaries and arrays, integers, a real, data and a boolean.
PropertyList summaryInfo() {
  const PropertyList range =
      plist::dictionary({{"le", plist::integer(5)}, {"lo", plist::integer(0)}});
  const PropertyList edit =
      plist::dictionary({{"d", plist::real(7.2e8)},
                         {"t", plist::data(std::string("\x04\x0bstreamtyped\0\xff", 15))}});
  return plist::dictionary({
      {"otr", plist::dictionary({{"0", range}})},
      {"ec", plist::dictionary({{"0", plist::array({edit})}})},
      {"rp", plist::array({plist::integer(0)})},
      {"ust", plist::boolean(true)},
      {"amc", plist::integer(1)},
      {"ep", plist::array({plist::integer(0)})},
  });
}

PropertyList nestedArrays(std::size_t depth) {
  PropertyList list = plist::array();
  for (std::size_t i = 1; i < depth; ++i) list = plist::array({std::move(list)});
  return list;
}

TEST(PropertyListTest, WhatTheSystemWritesReadsBack) {
  const struct {
    const char* name;
    PropertyList list;
  } cases[] = {
      {"message_summary_info", summaryInfo()},
      {"empty dictionary", plist::dictionary()},
      {"empty array", plist::array()},
      {"zero", plist::integer(0)},
      {"one byte", plist::integer(255)},
      {"two bytes", plist::integer(256)},
      {"four bytes", plist::integer(65536)},
      {"eight bytes", plist::integer(std::int64_t{1} << 32)},
      {"largest", plist::integer(INT64_MAX)},
      {"minus one", plist::integer(-1)},
      {"smallest", plist::integer(INT64_MIN)},
      {"real", plist::real(0.5)},
      {"negative real", plist::real(-1e300)},
      {"true", plist::boolean(true)},
      {"false", plist::boolean(false)},
      {"empty text", plist::text("")},
      {"text beyond ASCII", plist::text("Gr\u00FC\u00DFe \U0001F600")},
      {"empty data", plist::data("")},
      {"data with a zero byte", plist::data(std::string("\0\x01\xFF", 3))},
      {"keys beyond ASCII, in no order",
       plist::dictionary({{"z", plist::integer(1)},
                          {"\u00E9", plist::integer(2)},
                          {"a", plist::array({plist::text("x"), plist::boolean(false)})}})},
      {"one value in many places",
       plist::array({plist::text("same"), plist::text("same"), plist::text("same")})},
  };
  for (const auto& [name, list] : cases) {
    EXPECT_EQ(readPropertyList(binaryPropertyList(list)), sorted(list)) << name;
  }
}

TEST(PropertyListTest, LimitsHoldAtTheirEdges) {
  EXPECT_TRUE(readPropertyList(binaryPropertyList(nestedArrays(maxDepth))));
  EXPECT_FALSE(readPropertyList(binaryPropertyList(nestedArrays(maxDepth + 1))));

  // The array itself is one of the values. Equal items are written once and
  // referred to from every place, and each place counts.
  std::vector<PropertyList> items(maxNodes - 1, plist::integer(7));
  EXPECT_TRUE(readPropertyList(binaryPropertyList(plist::array(items))));
  items.push_back(plist::integer(7));
  EXPECT_FALSE(readPropertyList(binaryPropertyList(plist::array(items))));

  // A data blob sized so that the whole list is maxBytes long, then one more.
  const auto ofSize = [](std::size_t blob) {
    return binaryPropertyList(plist::data(std::string(blob, 'x')));
  };
  const std::size_t frame = ofSize(maxBytes / 2).size() - maxBytes / 2;
  const Bytes largest = ofSize(maxBytes - frame);
  ASSERT_EQ(largest.size(), maxBytes);
  EXPECT_TRUE(readPropertyList(largest));
  const Bytes tooLarge = ofSize(maxBytes - frame + 1);
  ASSERT_EQ(tooLarge.size(), maxBytes + 1);
  EXPECT_FALSE(readPropertyList(tooLarge));
}

// A binary list laid out by hand: "bplist00", the objects in order, the
// offset table and the trailer, the root being the first object.
Bytes handMade(const std::vector<Bytes>& objects, std::size_t referenceWidth = 1) {
  Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::size_t> offsets;
  for (const Bytes& object : objects) {
    offsets.push_back(out.size());
    out.insert(out.end(), object.begin(), object.end());
  }
  const std::size_t table = out.size();
  std::size_t offsetWidth = 1;
  while (table >> (8 * offsetWidth) != 0) ++offsetWidth;
  const auto append = [&out](std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;)
      out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  for (const std::size_t offset : offsets) append(offset, offsetWidth);
  append(0, 6);
  append(offsetWidth, 1);
  append(referenceWidth, 1);
  append(objects.size(), 8);
  append(0, 8);  // the root
  append(table, 8);
  return out;
}

// A collection's marker (0xA0 array, 0xD0 dictionary) with its count, then
// references of the given width.
Bytes collection(std::uint8_t marker, const std::vector<std::uint64_t>& references,
                 std::size_t width = 1) {
  const std::size_t count = marker == 0xD0 ? references.size() / 2 : references.size();
  Bytes out;
  if (count < 15) {
    out.push_back(static_cast<std::uint8_t>(marker | count));
  } else {
    out = {static_cast<std::uint8_t>(marker | 0x0F), 0x11, static_cast<std::uint8_t>(count >> 8),
           static_cast<std::uint8_t>(count)};
  }
  for (const std::uint64_t reference : references) {
    for (std::size_t i = width; i-- > 0;)
      out.push_back(static_cast<std::uint8_t>(reference >> (8 * i)));
  }
  return out;
}

Bytes ascii(std::string_view text) {
  Bytes out = {static_cast<std::uint8_t>(0x50 | text.size())};
  // Byte by byte: GCC 12 takes a range insert of a short text for an access
  // out of bounds, and warns.
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

Bytes date(double seconds) {
  Bytes out = {0x33};
  const auto bits = std::bit_cast<std::uint64_t>(seconds);
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return out;
}

TEST(PropertyListTest, ObjectGraphs) {
  const Bytes one = {0x10, 0x01};
  // Each array refers to the next one twice: 2^40 values from 41 objects.
  std::vector<Bytes> doubling;
  for (std::uint64_t i = 1; i <= 40; ++i) doubling.push_back(collection(0xA0, {i, i}));
  doubling.push_back(one);
  // 100000 nested arrays, 700 kB: within maxBytes, far past maxDepth.
  std::vector<Bytes> chain;
  for (std::uint64_t i = 1; i <= 100000; ++i) chain.push_back(collection(0xA0, {i}, 3));
  chain.push_back(one);
  const PropertyList shared = plist::dictionary({{"k", plist::integer(1)}});

  const struct {
    const char* name;
    Bytes bytes;
    std::optional<PropertyList> expected;
  } cases[] = {
      {"a dictionary holding itself", handMade({collection(0xD0, {1, 0}), ascii("k")}), {}},
      {"an array holding itself", handMade({collection(0xA0, {0})}), {}},
      {"two arrays holding each other",
       handMade({collection(0xA0, {1}), collection(0xA0, {0})}),
       {}},
      {"one dictionary in two places",
       handMade({collection(0xA0, {1, 1}), collection(0xD0, {2, 3}), ascii("k"), one}),
       plist::array({shared, shared})},
      {"references doubling at every level", handMade(doubling), {}},
      {"nesting within maxBytes but past maxDepth", handMade(chain, 3), {}},
      {"an array for a key", handMade({collection(0xD0, {1, 2}), collection(0xA0, {}), one}), {}},
      {"a number for a key", handMade({collection(0xD0, {1, 1}), one}), {}},
      {"a key holding a zero character",
       handMade({collection(0xD0, {1, 2}), {0x62, 0x00, 0x61, 0x00, 0x00}, one}),
       {}},
      {"a null", handMade({collection(0xA0, {1}), {0x00}}), {}},
      {"an integer beyond 64 bits",
       handMade({collection(0xA0, {1}), {0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5}}),
       {}},
      {"a set", handMade({collection(0xC0, {1}), one}), {}},
      {"a reference past the last object", handMade({collection(0xA0, {1})}), {}},
      {"keys written out of order",
       handMade({collection(0xD0, {1, 2, 3, 4, 4, 4}), ascii("b"), ascii("c"), ascii("a"), one}),
       plist::dictionary(
           {{"a", plist::integer(1)}, {"b", plist::integer(1)}, {"c", plist::integer(1)}})},
      {"dates as seconds since 2001", handMade({collection(0xA0, {1, 2}), date(7.2e8), date(-0.5)}),
       plist::array({plist::real(7.2e8), plist::real(-0.5)})},
      {"a keyed archive's UID", handMade({collection(0xA0, {1}), {0x80, 0x05}}),
       plist::array({plist::other()})},
      {"integers of 16 bytes and a negative one of 8",
       handMade({collection(0xA0, {1, 2, 3}),
                 {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                 {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
                 {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB}}),
       plist::array({plist::other(), plist::integer(5), plist::integer(-5)})},
  };
  for (const auto& [name, bytes, expected] : cases) {
    EXPECT_EQ(readPropertyList(bytes), expected) << name;
  }
}

TEST(PropertyListTest, AKeyWrittenTwiceReadsOnce) {
  const std::optional<PropertyList> read = readPropertyList(
      handMade({collection(0xD0, {1, 1, 2, 3}), ascii("k"), {0x10, 0x01}, {0x10, 0x02}}));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->entries.size(), 1u);
  EXPECT_EQ(read->entries[0].first, "k");
}

TEST(PropertyListTest, WhatIsNoBinaryListReadsAsNothing) {
  std::mt19937 random(20240601);
  Bytes noise(256);
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
      "<key>amc</key><integer>1</integer></dict></plist>";
  const Bytes valid = binaryPropertyList(summaryInfo());
  Bytes otherVersion = valid;
  otherVersion[7] = '1';

  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"random bytes", noise},
      {"the header alone", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
      {"the header and a zero trailer",
       [] {
         Bytes bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
         bytes.resize(40);
         return bytes;
       }()},
      {"another version", otherVersion},
      // Only binary lists are read: Messages writes no other, and libplist's
      // XML reader recurses once per level with nothing to bound it before.
      {"XML", Bytes(xml.begin(), xml.end())},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(readPropertyList(bytes)) << name;
}

TEST(PropertyListTest, DamagedListsReadAsNothingOrAValue) {
  const Bytes valid = binaryPropertyList(summaryInfo());
  ASSERT_TRUE(readPropertyList(valid));
  for (std::size_t size = 0; size < valid.size(); ++size) {
    // The trailer is at the end: no shorter prefix is a whole list.
    EXPECT_FALSE(readPropertyList(std::span(valid).first(size))) << size;
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
      Bytes damaged = valid;
      damaged[at] ^= mask;
      (void)readPropertyList(damaged);  // anything but a crash or a sanitizer's report
    }
  }
}

}  // namespace
}  // namespace msgbridge::platform
