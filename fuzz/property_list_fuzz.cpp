// The property list reader on arbitrary bytes: it gives nothing or a value
// within the bounds its header sets, and every part of the value can be read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "harness.h"
#include "platform/property_list.h"
#include "text/utf8.h"

namespace {

using msgbridge::fuzzing::require;
using msgbridge::platform::PropertyList;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Walks the value, checking what the header promises of it; counts the values.
std::size_t walk(const PropertyList& value, std::size_t level) {
  using Kind = PropertyList::Kind;
  std::size_t values = 1;
  const bool collection = value.kind == Kind::dictionary || value.kind == Kind::array;
  if (collection) require(level <= msgbridge::platform::maxDepth);
  if (value.kind != Kind::dictionary) require(value.entries.empty());
  if (value.kind != Kind::array) require(value.items.empty());
  if (value.kind == Kind::boolean) require(value.integer == 0 || value.integer == 1);
  if (value.kind == Kind::text) require(msgbridge::isUtf8(bytesOf(value.text)));
  if (value.kind != Kind::text && value.kind != Kind::data) require(value.text.empty());
  const std::string* previous = nullptr;
  for (const auto& [key, entry] : value.entries) {
    require(msgbridge::isUtf8(bytesOf(key)));
    require(previous == nullptr || *previous < key);  // sorted, each key once
    previous = &key;
    values += walk(entry, level + 1);
  }
  for (const PropertyList& item : value.items) values += walk(item, level + 1);
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<PropertyList> list = msgbridge::platform::readPropertyList({data, size});
  if (list) {
    require(size <= msgbridge::platform::maxBytes);
    require(walk(*list, 1) <= msgbridge::platform::maxNodes);
  }
  return 0;
}
