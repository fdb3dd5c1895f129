#include "platform/property_list_bounds.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace msgbridge::platform {
namespace {

// The binary format's frame: "bplist00", the objects, the offset table of
// each object's position, then a trailer of 32 bytes.
constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

std::uint64_t bigEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

// What an object is, by its marker's high four bits (and low ones for the
// constants): a scalar, a collection of references, or what the two
// libraries read differently or not at all (null, fill, sets, the markers
// no version of the format defines), which is refused.
enum class Holds { nothing, items, entries, refused };

Holds holds(std::uint8_t marker) {
  switch (marker >> 4) {
    case 0x0:  // false (0x08) and true (0x09); null and fill are refused
      return marker == 0x08 || marker == 0x09 ? Holds::nothing : Holds::refused;
    case 0x1:  // integer of 1, 2, 4, 8 or 16 bytes
      return (marker & 0x0F) <= 4 ? Holds::nothing : Holds::refused;
    case 0x2:  // real of 4 or 8 bytes
      return marker == 0x22 || marker == 0x23 ? Holds::nothing : Holds::refused;
    case 0x3:  // date, 8 bytes
      return marker == 0x33 ? Holds::nothing : Holds::refused;
    case 0x4:  // data
    case 0x5:  // ASCII string
    case 0x6:  // UTF-16 string
    case 0x8:  // UID
      return Holds::nothing;
    case 0xA:  // array
      return Holds::items;
    case 0xD:  // dictionary: its keys' references, then its values'
      return Holds::entries;
    default:
      return Holds::refused;
  }
}

class ObjectGraph {
 public:
  ObjectGraph(std::span<const std::uint8_t> bytes, std::size_t maxDepth, std::size_t maxNodes)
      : bytes_(bytes), maxDepth_(maxDepth), maxNodes_(maxNodes) {}

  bool withinBounds() {
    constexpr std::string_view magic = "bplist00";
    if (bytes_.size() < headerSize + trailerSize ||
        !std::equal(magic.begin(), magic.end(), bytes_.begin())) {
      return false;
    }
    const std::span<const std::uint8_t> trailer = bytes_.last(trailerSize);
    offsetWidth_ = trailer[6];
    referenceWidth_ = trailer[7];
    objectCount_ = bigEndian(trailer.subspan(8, 8));
    const std::uint64_t root = bigEndian(trailer.subspan(16, 8));
    const std::uint64_t table = bigEndian(trailer.subspan(24, 8));
    const std::size_t tableEnd = bytes_.size() - trailerSize;
    if (offsetWidth_ < 1 || offsetWidth_ > 8 || referenceWidth_ < 1 || referenceWidth_ > 8 ||
        table < headerSize || table >= tableEnd || objectCount_ == 0 ||
        objectCount_ > (tableEnd - table) / offsetWidth_ || root >= objectCount_) {
      return false;
    }
    table_ = static_cast<std::size_t>(table);
    const std::optional<Size> size = measure(root, 1);
    return size && size->depth <= maxDepth_;
  }

 private:
  struct Size {
    std::size_t values = 0;  // the object and every value below it, per reference
    std::size_t depth = 0;   // collections nested in it, itself included
  };

  // Where the object starts, if within the objects.
  std::optional<std::size_t> offsetOf(std::uint64_t index) const {
    if (index >= objectCount_) return std::nullopt;
    const std::size_t at = table_ + static_cast<std::size_t>(index) * offsetWidth_;
    const std::uint64_t offset = bigEndian(bytes_.subspan(at, offsetWidth_));
    if (offset < headerSize || offset >= table_) return std::nullopt;
    return static_cast<std::size_t>(offset);
  }

  // A collection's or a string's count: the marker's low four bits, or an
  // integer object after the marker; and where what it counts starts.
  struct Counted {
    std::uint64_t count = 0;
    std::size_t next = 0;
  };
  std::optional<Counted> countAt(std::size_t at) const {
    Counted counted{static_cast<std::uint64_t>(bytes_[at] & 0x0F), at + 1};
    if (counted.count != 0x0F) return counted;
    const std::size_t next = counted.next;
    if (next >= table_ || (bytes_[next] >> 4) != 0x1 || (bytes_[next] & 0x0F) > 3) {
      return std::nullopt;
    }
    const std::size_t width = std::size_t{1} << (bytes_[next] & 0x0F);
    if (width > table_ - next - 1) return std::nullopt;
    return Counted{bigEndian(bytes_.subspan(next + 1, width)), next + 1 + width};
  }

  // Whether the object is a string, ASCII or UTF-16, without a zero
  // character: libplist 2.2 aborts on a UTF-16 key holding one (an assertion
  // in plist_get_key_val), and cuts an ASCII one short there. Each key once.
  bool isKey(std::uint64_t index) {
    if (const auto known = keys_.find(index); known != keys_.end()) return known->second;
    bool key = false;
    const std::optional<std::size_t> at = offsetOf(index);
    const int type = at ? bytes_[*at] >> 4 : 0;
    const std::optional<Counted> counted = type == 0x5 || type == 0x6 ? countAt(*at) : std::nullopt;
    const std::size_t unit = type == 0x6 ? 2 : 1;
    if (counted && counted->count <= (table_ - counted->next) / unit) {
      const auto text =
          bytes_.subspan(counted->next, static_cast<std::size_t>(counted->count) * unit);
      key = true;
      for (std::size_t i = 0; key && i < text.size(); i += unit) {
        key = text[i] != 0 || (unit == 2 && text[i + 1] != 0);
      }
    }
    keys_.emplace(index, key);
    return key;
  }

  std::optional<Size> measure(std::uint64_t index, std::size_t level) {
    const std::optional<std::size_t> at = offsetOf(index);
    if (!at) return std::nullopt;
    const Holds kind = holds(bytes_[*at]);
    if (kind == Holds::refused) return std::nullopt;
    if (kind == Holds::nothing) {
      // Of an integer of 16 bytes libplist 2.2 keeps the low 8 alone, so only
      // one whose high 8 are zero reads alike (as CoreFoundation writes them).
      if (bytes_[*at] != 0x14) return Size{1, 0};
      if (table_ - *at < 17) return std::nullopt;
      const auto high = bytes_.subspan(*at + 1, 8);
      if (std::any_of(high.begin(), high.end(), [](std::uint8_t byte) { return byte != 0; })) {
        return std::nullopt;
      }
      return Size{1, 0};
    }
    if (const auto known = measured_.find(index); known != measured_.end()) {
      return known->second;  // nothing while it is being measured: a cycle
    }
    if (level > maxDepth_) return std::nullopt;

    const std::optional<Counted> counted = countAt(*at);
    if (!counted) return std::nullopt;
    const std::uint64_t count = counted->count;
    const std::size_t next = counted->next;
    const std::size_t perEntry = kind == Holds::entries ? 2 : 1;
    if (count > (table_ - next) / referenceWidth_ / perEntry) return std::nullopt;
    const auto reference = [&](std::uint64_t i) {
      return bigEndian(
          bytes_.subspan(next + static_cast<std::size_t>(i) * referenceWidth_, referenceWidth_));
    };

    measured_[index] = std::nullopt;
    Size size{1, 1};
    for (std::uint64_t i = 0; i < count; ++i) {
      // A key is a string, checked before a library could expand anything else.
      if (kind == Holds::entries && !isKey(reference(i))) return std::nullopt;
      const std::optional<Size> value =
          measure(reference(kind == Holds::entries ? count + i : i), level + 1);
      if (!value) return std::nullopt;
      size.values += value->values;
      if (size.values > maxNodes_) return std::nullopt;
      size.depth = std::max(size.depth, value->depth + 1);
    }
    measured_[index] = size;
    return size;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t maxDepth_;
  std::size_t maxNodes_;
  std::size_t offsetWidth_ = 0;
  std::size_t referenceWidth_ = 0;
  std::uint64_t objectCount_ = 0;
  std::size_t table_ = 0;  // where the offset table starts, and so the objects end
  // Each collection once: its size when measured, nothing while it is.
  std::unordered_map<std::uint64_t, std::optional<Size>> measured_;
  std::unordered_map<std::uint64_t, bool> keys_;  // each key once: whether it may be one
};

}  // namespace

bool withinPropertyListBounds(std::span<const std::uint8_t> bytes, std::size_t maxDepth,
                              std::size_t maxNodes) {
  return ObjectGraph(bytes, maxDepth, maxNodes).withinBounds();
}

}  // namespace msgbridge::platform
