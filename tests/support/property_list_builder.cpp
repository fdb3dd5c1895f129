#include "support/property_list_builder.h"

#include <plist/plist.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace msgbridge::testing {
namespace {

struct FreeTree {
  void operator()(plist_t node) const { plist_free(node); }
};
struct FreeWritten {
  void operator()(char* bytes) const { plist_to_bin_free(bytes); }
};
using Tree = std::unique_ptr<void, FreeTree>;

Tree treeOf(const platform::PropertyList& value) {
  using Kind = platform::PropertyList::Kind;
  switch (value.kind) {
    case Kind::dictionary: {
      Tree dictionary(plist_new_dict());
      for (const auto& [key, entry] : value.entries) {
        // The dictionary owns the item from here on.
        plist_dict_set_item(dictionary.get(), key.c_str(), treeOf(entry).release());
      }
      return dictionary;
    }
    case Kind::array: {
      Tree array(plist_new_array());
      for (const platform::PropertyList& item : value.items) {
        plist_array_append_item(array.get(), treeOf(item).release());
      }
      return array;
    }
    case Kind::integer:
      // libplist 2.2 keeps every integer as 64 bits without a sign and
      // writes one with the top bit set in 8 bytes: a negative number.
      return Tree(plist_new_uint(static_cast<std::uint64_t>(value.integer)));
    case Kind::real:
      return Tree(plist_new_real(value.real));
    case Kind::boolean:
      return Tree(plist_new_bool(value.integer != 0 ? 1 : 0));
    case Kind::text:
      // The library takes a C string: text with a zero byte cannot be written.
      if (value.text.find('\0') != std::string::npos) break;
      return Tree(plist_new_string(value.text.c_str()));
    case Kind::data:
      return Tree(plist_new_data(value.text.data(), value.text.size()));
    case Kind::other:
      break;
  }
  throw std::invalid_argument("binaryPropertyList: no way to write this value");
}

}  // namespace

std::vector<std::uint8_t> binaryPropertyList(const platform::PropertyList& list) {
  const Tree tree = treeOf(list);
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(tree.get(), &bytes, &length);
  const std::unique_ptr<char, FreeWritten> written(bytes);
  if (bytes == nullptr || length == 0) {
    throw std::invalid_argument("binaryPropertyList: libplist wrote nothing");
  }
  return {bytes, bytes + length};
}

}  // namespace msgbridge::testing
