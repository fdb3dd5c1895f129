#include "platform/property_list.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/property_list_bounds.h"
#include "text/utf8.h"

namespace msgbridge::platform {
namespace {

// libplist frees a tree from its root, what it writes through
// plist_to_bin_free, and its iterators and keys with free().
struct FreeTree {
  void operator()(plist_t node) const { plist_free(node); }
};
struct FreeWritten {
  void operator()(char* bytes) const { plist_to_bin_free(bytes); }
};
struct Free {
  void operator()(void* memory) const { std::free(memory); }
};
using Tree = std::unique_ptr<void, FreeTree>;
using Written = std::unique_ptr<char, FreeWritten>;
template <typename T>
using Freed = std::unique_ptr<T, Free>;

std::span<const std::uint8_t> bytesOf(const char* data, std::uint64_t length) {
  return {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)};
}

// The first object of the node written alone as a binary list, from its
// marker on. libplist 2.2 keeps a 16-byte integer apart from an 8-byte one,
// and a date's seconds exactly, but tells either only through its writer:
// plist_get_uint_val gives 2^64 - 1 for both -1 and 2^64 - 1, and
// plist_get_date_val whole seconds and microseconds of an int32_t each.
std::span<const std::uint8_t> firstObject(plist_t node, Written& written) {
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(node, &bytes, &length);
  written.reset(bytes);
  constexpr std::uint32_t header = 8;
  if (bytes == nullptr || length <= header) return {};
  return bytesOf(bytes, length).subspan(header);
}

std::uint64_t bigEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

PropertyList valueOf(PropertyList::Kind kind) {
  PropertyList value;
  value.kind = kind;
  return value;
}

// The library's tree as the tool's value, within the bounds the header sets
// (the binary list's graph was measured before; these hold the recursion
// here whatever the library built).
class Conversion {
 public:
  std::optional<PropertyList> value(plist_t node, std::size_t level) {
    if (++values_ > maxNodes) return std::nullopt;
    using Kind = PropertyList::Kind;
    switch (plist_get_node_type(node)) {
      case PLIST_DICT:
        return level > maxDepth ? std::nullopt : dictionary(node, level);
      case PLIST_ARRAY:
        return level > maxDepth ? std::nullopt : array(node, level);
      case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        if (number > INT64_MAX) {
          // 0x14: written in 16 bytes, an unsigned number; else a negative one.
          Written written;
          const std::span<const std::uint8_t> object = firstObject(node, written);
          if (object.empty() || object[0] == 0x14) return valueOf(Kind::other);
        }
        PropertyList integer = valueOf(Kind::integer);
        integer.integer = static_cast<std::int64_t>(number);
        return integer;
      }
      case PLIST_REAL: {
        PropertyList real = valueOf(Kind::real);
        plist_get_real_val(node, &real.real);
        return real;
      }
      case PLIST_DATE: {
        // 0x33 and the seconds since 2001 as a big-endian double.
        Written written;
        const std::span<const std::uint8_t> object = firstObject(node, written);
        if (object.size() < 9 || object[0] != 0x33) return valueOf(Kind::other);
        PropertyList date = valueOf(Kind::real);
        date.real = std::bit_cast<double>(bigEndian(object.subspan(1, 8)));
        return date;
      }
      case PLIST_BOOLEAN: {
        std::uint8_t truth = 0;
        plist_get_bool_val(node, &truth);
        PropertyList boolean = valueOf(Kind::boolean);
        boolean.integer = truth != 0 ? 1 : 0;
        return boolean;
      }
      case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_string_ptr(node, &length);
        if (bytes == nullptr || !isUtf8(bytesOf(bytes, length))) return valueOf(Kind::other);
        PropertyList text = valueOf(Kind::text);
        text.text.assign(bytes, length);
        return text;
      }
      case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        PropertyList data = valueOf(Kind::data);
        if (bytes != nullptr) data.text.assign(bytes, length);
        return data;
      }
      default:  // UIDs, and the nulls of later releases
        return valueOf(Kind::other);
    }
  }

 private:
  std::optional<PropertyList> dictionary(plist_t node, std::size_t level) {
    PropertyList list = valueOf(PropertyList::Kind::dictionary);
    plist_dict_iter raw = nullptr;
    plist_dict_new_iter(node, &raw);
    const Freed<void> iterator(raw);
    for (;;) {
      char* rawKey = nullptr;
      plist_t item = nullptr;
      plist_dict_next_item(node, raw, &rawKey, &item);
      const Freed<char> key(rawKey);
      if (item == nullptr) break;
      if (key == nullptr) continue;
      const std::string_view name(key.get());
      if (!isUtf8(bytesOf(name.data(), name.size()))) continue;
      std::optional<PropertyList> value = this->value(item, level + 1);
      if (!value) return std::nullopt;
      list.entries.emplace_back(name, std::move(*value));
    }
    // libplist keeps both of a key written twice; the first one stays.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto kept = std::unique(list.entries.begin(), list.entries.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    list.entries.erase(kept, list.entries.end());
    return list;
  }

  std::optional<PropertyList> array(plist_t node, std::size_t level) {
    PropertyList list = valueOf(PropertyList::Kind::array);
    // Item by item through the iterator: reaching an item by its index may
    // walk the ones before it.
    plist_array_iter raw = nullptr;
    plist_array_new_iter(node, &raw);
    const Freed<void> iterator(raw);
    for (;;) {
      plist_t item = nullptr;
      plist_array_next_item(node, raw, &item);
      if (item == nullptr) break;
      std::optional<PropertyList> value = this->value(item, level + 1);
      if (!value) return std::nullopt;
      list.items.push_back(std::move(*value));
    }
    return list;
  }

  std::size_t values_ = 0;
};

}  // namespace

std::optional<PropertyList> readPropertyList(std::span<const std::uint8_t> bytes) {
  // The bounds first: libplist 2.2 follows references by recursion, without
  // a limit, and reads an object again for each reference to it.
  if (bytes.size() > maxBytes || !withinPropertyListBounds(bytes, maxDepth, maxNodes)) {
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::uint32_t>(bytes.size()), &root);
  const Tree tree(root);
  if (root == nullptr) return std::nullopt;
  return Conversion().value(root, 1);
}

}  // namespace msgbridge::platform
